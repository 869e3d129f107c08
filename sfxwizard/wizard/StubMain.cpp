#include "wizard/StubMain.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "FileResource.h"
#include "MemoryFile.h"
#include "ProgramFile.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "cli/CommandLineRun.h"
#include "ui/UiContext.h"
#include "wizard/SfxApp.h"

#ifndef SFX_VERSION
#define SFX_VERSION "0"
#endif

namespace {

// An archive packed with `sfxpack --no-command-line` carries this block:
// its author wants the wizard only, whatever the arguments.
bool IsCommandLineRefused() {
    CMemoryFile block;
    return LoadFileResource(block, "NOCOMMANDLINE");
}

int RunWizard(const CStubRunners& runners, bool bConsoleOnly) {
    CSfxApp app;
    const std::unique_ptr<CFrontEnd> pFrontEnd = runners.m_createFrontEnd(bConsoleOnly);
    if (!pFrontEnd) {
        return ExitUsage;
    }
    CUiContext ui(*pFrontEnd);
    app.InitInstance();
    return app.GetExitCode();
}

} // namespace

// The C++ library's default reaction to an uncaught exception names its
// type, which links a symbol demangler of some 50 KiB into every archive.
// The stub catches what it throws; should anything escape, this says what()
// of it and ends the process.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    if (const std::exception_ptr pError = std::current_exception()) {
        try {
            std::rethrow_exception(pError);
        } catch (const std::exception& error) {
            std::fputs("terminate called after an exception: ", stderr);
            std::fputs(error.what(), stderr);
            std::fputc('\n', stderr);
        } catch (...) {
            std::fputs("terminate called after an exception\n", stderr);
        }
    }
    std::abort();
}
} // namespace __gnu_cxx

int RunStub(const std::vector<std::string>& args, const CStubRunners& runners) {
    // A program that cannot read its own file (Linux without /proc) says
    // so, rather than call its archive damaged.
    if (const std::string strWhyNot = GetResourceSource().WhyUnavailable(); !strWhyNot.empty()) {
        const std::string strName = GetProgramFileName();
        std::fputs(Concat({strName.empty() ? "sfxwizard" : strName, ": ", strWhyNot, "\n"}).c_str(), stderr);
        return ExitFailed;
    }
    if (args.empty() || IsCommandLineRefused()) {
        return RunWizard(runners, false);
    }
    std::string strProgram = GetProgramFileName();
    if (strProgram.empty()) {
        strProgram = "sfxwizard";
    }
    CCommandLineOptions options;
    std::string strError;
    if (!ParseCommandLine(args, options, strError)) {
        std::fputs(
            Concat({strProgram, ": ", strError, "\nTry '", strProgram, " --help' for more information.\n"}).c_str(),
            stderr);
        return ExitUsage;
    }
    switch (options.m_action) {
    case CCommandLineOptions::EAction::Wizard:
    case CCommandLineOptions::EAction::ConsoleWizard:
        return RunWizard(runners, options.m_action == CCommandLineOptions::EAction::ConsoleWizard);
    case CCommandLineOptions::EAction::Help:
        std::fputs(runners.m_help(strProgram).c_str(), stdout);
        return ExitDone;
    case CCommandLineOptions::EAction::Version:
        std::fputs(Concat({strProgram, " (sfxwizard " SFX_VERSION ")\n"}).c_str(), stdout);
        return ExitDone;
    default:
        return runners.m_runCommandLine(options, strProgram);
    }
}
