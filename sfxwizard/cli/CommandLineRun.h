#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/CommandLineOptions.h"

// What the unattended run needs from the program around it.
struct CCommandLineContext {
    // The program's file name, which starts every message.
    std::string m_strProgram;
    // A terminal to ask on: a user-interface context with the console
    // front-end is installed, and the overwrite prompt and the questions of
    // the wizard may be asked there. False: nothing is ever asked.
    bool m_bCanAsk = false;
    // The wizard's overwrite prompt, for --overwrite ask when m_bCanAsk:
    // returns the answer's number (CExtractionHost::Answer*).
    std::function<int(const std::string& strText)> m_askOverwrite;
    // Standard error is a terminal: the progress is drawn there.
    bool m_bShowProgress = false;
    // Whether Ctrl+C was pressed since the last call (the run then stops
    // before its next entry, as the wizard's Cancel does).
    std::function<bool()> m_interrupted;
    // Where listings and texts go (standard output) and messages go
    // (standard error).
    std::FILE* m_pOut = stdout;
    std::FILE* m_pErr = stderr;
};

// Carries out a parsed command line other than the wizard, --help and
// --version: --list, --check, --show-licence or an installation. Uses the
// archive project, the engine, the target directory rules and the messages
// of the wizard. Returns the exit status (ECommandLineExit).
[[nodiscard]] int RunCommandLine(const CCommandLineOptions& options, const CCommandLineContext& context);
