#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Console.h"
#include "Environment.h"
#include "FileResource.h"
#include "MemoryFile.h"
#include "ProgramFile.h"
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineRun.h"
#include "ui/FrontEnd.h"
#include "ui/UiContext.h"
#include "ui/console/ConsoleFrontEnd.h"
#include "ui/console/InterruptSignal.h"
#include "wizard/GraphicalFrontEnd.h"
#include "wizard/SfxApp.h"

#ifndef SFX_VERSION
#define SFX_VERSION "0"
#endif

namespace {

// The graphical wizard when a display is there to show it, else the console.
// A display that is set but cannot be used is said in one line on standard
// error, so that the user knows why the wizard came up on the terminal.
std::unique_ptr<CFrontEnd> CreateFrontEnd(bool bConsoleOnly) {
    const auto isSet = [](const char* pszName) {
        std::string strValue;
        return GetEnvironment().GetVariable(pszName, strValue) && !strValue.empty();
    };
    if (!bConsoleOnly && (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))) {
        std::string strWhyNot;
        if (std::unique_ptr<CFrontEnd> pGraphical = LoadGraphicalFrontEnd(EmbeddedGraphicalModule(), strWhyNot)) {
            return pGraphical;
        }
        std::fprintf(stderr, "%s: no graphical wizard (%s); the wizard runs on the terminal.\n",
                     GetProgramFileName().c_str(), strWhyNot.c_str());
    }
    return CreateConsoleFrontEnd();
}

int RunWizard(bool bConsoleOnly) {
    CSfxApp app;
    const std::unique_ptr<CFrontEnd> pFrontEnd = CreateFrontEnd(bConsoleOnly);
    CUiContext ui(*pFrontEnd);
    app.InitInstance();
    return app.GetExitCode();
}

// An archive packed with `sfxpack --no-command-line` carries this block:
// its author wants the wizard only, whatever the arguments.
bool IsCommandLineRefused() {
    CMemoryFile block;
    return LoadFileResource(block, "NOCOMMANDLINE");
}

int RunUnattended(const CCommandLineOptions& options, const std::string& strProgram) {
    CCommandLineContext context;
    context.m_strProgram = strProgram;
    context.m_bCanAsk = !options.m_bUnattended && IsTerminal(EStandardStream::Input) &&
                        IsTerminal(EStandardStream::Error);
    context.m_bShowProgress = IsTerminal(EStandardStream::Error);
    // Ctrl+C only raises a flag, which the run takes between entries.
    const CInterruptSignal interrupt;
    context.m_interrupted = [] { return CInterruptSignal::Take(); };
    if (!context.m_bCanAsk) {
        return RunCommandLine(options, context);
    }
    // Questions (the overwrite prompt, too little space) are asked on the
    // terminal as the console wizard asks them, with its texts.
    CConsoleFrontEnd::COptions consoleOptions;
    consoleOptions.m_bHandleInterrupt = false;
    CConsoleFrontEnd console(0, stderr, consoleOptions);
    CUiContext ui(console);
    ui.SetAppName(strProgram);
    return RunCommandLine(options, context);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty() || IsCommandLineRefused()) {
        return RunWizard(false);
    }
    std::string strProgram = GetProgramFileName();
    if (strProgram.empty()) {
        strProgram = "sfxwizard";
    }
    CCommandLineOptions options;
    std::string strError;
    if (!ParseCommandLine(args, options, strError)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", strProgram.c_str(),
                     strError.c_str(), strProgram.c_str());
        return ExitUsage;
    }
    switch (options.m_action) {
    case CCommandLineOptions::EAction::Wizard:
    case CCommandLineOptions::EAction::ConsoleWizard:
        return RunWizard(options.m_action == CCommandLineOptions::EAction::ConsoleWizard);
    case CCommandLineOptions::EAction::Help:
        std::fputs(CommandLineHelp(strProgram).c_str(), stdout);
        return ExitDone;
    case CCommandLineOptions::EAction::Version:
        std::printf("%s (sfxwizard %s)\n", strProgram.c_str(), SFX_VERSION);
        return ExitDone;
    default:
        return RunUnattended(options, strProgram);
    }
}
