#pragma once

#include <optional>
#include <string>
#include <vector>

// What the stub was asked to do on its command line. Without arguments it
// runs the wizard; with them it acts unattended, like the installers users
// know from the command line. Parsing touches nothing: no file is read or
// written before the whole command line has been found good.
struct CCommandLineOptions {
    enum class EAction {
        Wizard,        // no arguments: the wizard, graphical when there is a display
        ConsoleWizard, // --console: the wizard on the terminal even with a display
        Help,
        Version,
        List,
        Check,
        ShowLicence,
        Install,       // any of the install options below
    };
    enum class EOverwrite { Ask, All, Skip, Never };

    EAction m_action = EAction::Wizard;
    std::optional<std::string> m_target;
    std::optional<std::string> m_passwordFile;
    std::optional<EOverwrite> m_overwrite;
    bool m_bAcceptLicence = false;
    bool m_bAutoRun = false;
    bool m_bUnattended = false;
    // --quiet: no progress and no summary line; --no-progress: no progress.
    bool m_bQuiet = false;
    bool m_bNoProgress = false;
};

// The exit statuses of the stub, with and without a command line.
enum ECommandLineExit : int {
    ExitDone = 0,
    ExitDamaged = 1,     // the archive (its project or its payload) is damaged
    ExitCancelled = 2,   // the user cancelled, or Ctrl+C
    ExitUsage = 3,       // unknown option, bad value, or what the archive requires is missing
    ExitFailed = 4,      // extraction failed: a file could not be written, an existing file stopped it
};

// Parses the arguments (without the program name). False, with a one-line
// reason in strError, for an unknown option, a missing or bad value, an
// operand, or options that do not go together.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& args, CCommandLineOptions& options,
                                    std::string& strError);

// The --help text, from the option table; strProgram is the name the
// program was started by.
[[nodiscard]] std::string CommandLineHelp(const std::string& strProgram);
// The same for a system that has no wizard on the terminal and asks no
// question there (Windows): no --console, no --overwrite ask.
[[nodiscard]] std::string CommandLineHelpWithoutTerminal(const std::string& strProgram);
