#pragma once
// flashimg's command line: the two files of a run, the options, the help.

extern const char* const g_pszHelpText;

struct CCommandLine
{
    enum class EAction
    {
        Run,     // make an image
        Help,    // --help: print the help
        Version, // --version: print the version
        Usage,   // anything else: the usage text
    };
    EAction m_action = EAction::Usage;
    const char* m_pszList = nullptr;  // the list file, or nullptr with --dir
    const char* m_pszSite = nullptr;  // --dir SITE
    const char* m_pszImage = nullptr;
    const char* m_pszTypes = nullptr; // --types FILE
    const char* m_pszError = nullptr; // why the usage text is shown, nullptr for a wrong count
    const char* m_pszErrorArgument = nullptr;
};

// Options come before the two files; "--" ends them, so that a file may be
// named "-x". --help or --version among the options answers at once.
CCommandLine parse_command_line(int argc, const char* const argv[]);
