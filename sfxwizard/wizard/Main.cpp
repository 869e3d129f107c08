#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Console.h"
#include "Environment.h"
#include "LibraryLoading.h"
#include "ProgramFile.h"
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineRun.h"
#include "ui/FrontEnd.h"
#include "ui/UiContext.h"
#include "ui/console/ConsoleFrontEnd.h"
#include "ui/console/InterruptSignal.h"
#include "wizard/GraphicalFrontEnd.h"
#include "wizard/OverwriteDlg.h"
#include "wizard/StubMain.h"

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
    context.m_askOverwrite = COverwriteDlg::Ask;
    CConsoleFrontEnd::COptions consoleOptions;
    consoleOptions.m_bHandleInterrupt = false;
    CConsoleFrontEnd console(0, stderr, consoleOptions);
    CUiContext ui(console);
    ui.SetAppName(strProgram);
    return RunCommandLine(options, context);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything can load a library on demand.
    static_cast<void>(RestrictLibraryLoading());
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunStub(args, CStubRunners{CreateFrontEnd, RunUnattended, CommandLineHelp});
}
