// The Windows stub: the wizard in native dialogs, or the command line on the
// console that the stub was started from.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Console.h"
#include "ConsoleInterrupt.h"
#include "LibraryLoading.h"
#include "ProgramFile.h"
#include "WideText.h"
#include "cli/CommandLineRun.h"
#include "ui/win32/Win32FrontEnd.h"
#include "wizard/StubMain.h"

namespace {

// The wizard in native dialogs; Windows has no wizard on the console.
std::unique_ptr<CFrontEnd> CreateFrontEnd(bool bConsoleOnly) {
    if (bConsoleOnly) {
        std::fputs((GetProgramFileName() + ": --console: Windows has no wizard on the console; start the program "
                                           "without options for the wizard in a window, or install with "
                                           "--unattended\n")
                       .c_str(),
                   stderr);
        return nullptr;
    }
    return CreateWin32FrontEnd();
}

// Nothing is asked on Windows' console: an archive that needs an answer
// says so and ends, as with --unattended; Ctrl+C stops the run between
// entries.
int RunCommandLineHere(const CCommandLineOptions& options, const std::string& strProgram) {
    CCommandLineContext context;
    context.m_strProgram = strProgram;
    context.m_bCanAsk = false;
    context.m_bShowProgress = IsTerminal(EStandardStream::Error);
    CatchConsoleInterrupt();
    context.m_interrupted = [] { return TakeConsoleInterrupt(); };
    return RunCommandLine(options, context);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Before anything can load a library on demand.
    static_cast<void>(RestrictLibraryLoading());
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(NarrowToUtf8(argv[i]));
    }
    if (!args.empty()) {
        UseCallerConsole();
    }
    return RunStub(args, CStubRunners{CreateFrontEnd, RunCommandLineHere, CommandLineHelpWithoutTerminal});
}
