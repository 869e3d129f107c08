#include "cli/CommandLineOptions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using EAction = CCommandLineOptions::EAction;
using EOverwrite = CCommandLineOptions::EOverwrite;

enum class EOption {
    Help,
    Version,
    List,
    Check,
    ShowLicence,
    Console,
    Target,
    PasswordFile,
    Overwrite,
    AcceptLicence,
    AutoRun,
    NoAutoRun,
    Unattended,
};

struct COptionEntry {
    std::string_view m_name;
    EOption m_option;
    bool m_bTakesValue;
};

constexpr std::array<COptionEntry, 13> kOptions{{
    {"help", EOption::Help, false},
    {"version", EOption::Version, false},
    {"list", EOption::List, false},
    {"check", EOption::Check, false},
    {"show-licence", EOption::ShowLicence, false},
    {"console", EOption::Console, false},
    {"target", EOption::Target, true},
    {"password-file", EOption::PasswordFile, true},
    {"overwrite", EOption::Overwrite, true},
    {"accept-licence", EOption::AcceptLicence, false},
    {"autorun", EOption::AutoRun, false},
    {"no-autorun", EOption::NoAutoRun, false},
    {"unattended", EOption::Unattended, false},
}};

const COptionEntry* FindOption(std::string_view name) {
    for (const COptionEntry& entry : kOptions) {
        if (entry.m_name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::optional<EOverwrite> ParseOverwrite(std::string_view value) {
    if (value == "ask") {
        return EOverwrite::Ask;
    }
    if (value == "all") {
        return EOverwrite::All;
    }
    if (value == "skip") {
        return EOverwrite::Skip;
    }
    if (value == "never") {
        return EOverwrite::Never;
    }
    return std::nullopt;
}

// A value that the program would take as something else than the user meant.
bool IsUsableValue(const std::string& value) {
    return !value.empty() && value.find('\0') == std::string::npos;
}

// Which options may be given with an action: the password for what reads the
// payload, and --unattended (no questions) anywhere but the wizards.
bool GoesWith(EAction action, EOption option) {
    switch (action) {
    case EAction::List:
    case EAction::Check:
        return option == EOption::PasswordFile || option == EOption::Unattended;
    case EAction::Install:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CCommandLineOptions& options, std::string& strError) {
    options = CCommandLineOptions{};
    std::optional<EOption> action;     // the option that chose the action
    std::vector<EOption> given;
    bool bAutoRunGiven = false;
    bool bNoAutoRunGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            strError = arg == "--" || arg.empty() || arg[0] != '-' ? "unexpected argument '" + arg + "'"
                                                                   : "unknown option '" + arg + "'";
            return false;
        }
        const std::size_t nEquals = arg.find('=');
        const std::string name = arg.substr(2, nEquals == std::string::npos ? std::string::npos : nEquals - 2);
        const COptionEntry* pEntry = FindOption(name);
        if (pEntry == nullptr) {
            strError = "unknown option '--" + name + "'";
            return false;
        }
        std::string value;
        if (pEntry->m_bTakesValue) {
            if (nEquals != std::string::npos) {
                value = arg.substr(nEquals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                strError = "option '--" + name + "' needs a value";
                return false;
            }
            if (!IsUsableValue(value)) {
                strError = "option '--" + name + "' needs a value that is not empty";
                return false;
            }
        } else if (nEquals != std::string::npos) {
            strError = "option '--" + name + "' takes no value";
            return false;
        }
        for (const EOption previous : given) {
            if (previous == pEntry->m_option) {
                strError = "option '--" + name + "' is given twice";
                return false;
            }
        }
        given.push_back(pEntry->m_option);

        switch (pEntry->m_option) {
        case EOption::Help:
        case EOption::Version:
        case EOption::List:
        case EOption::Check:
        case EOption::ShowLicence:
        case EOption::Console:
            if (action.has_value()) {
                strError = "only one of --help, --version, --list, --check, --show-licence and --console may be given";
                return false;
            }
            action = pEntry->m_option;
            break;
        case EOption::Target:
            options.m_target = value;
            break;
        case EOption::PasswordFile:
            options.m_passwordFile = value;
            break;
        case EOption::Overwrite:
            options.m_overwrite = ParseOverwrite(value);
            if (!options.m_overwrite) {
                strError = "option '--overwrite' takes ask, all, skip or never, not '" + value + "'";
                return false;
            }
            break;
        case EOption::AcceptLicence:
            options.m_bAcceptLicence = true;
            break;
        case EOption::AutoRun:
            options.m_bAutoRun = true;
            bAutoRunGiven = true;
            break;
        case EOption::NoAutoRun:
            bNoAutoRunGiven = true;
            break;
        case EOption::Unattended:
            options.m_bUnattended = true;
            break;
        }
    }

    if (bAutoRunGiven && bNoAutoRunGiven) {
        strError = "--autorun and --no-autorun contradict each other";
        return false;
    }
    if (options.m_bUnattended && options.m_overwrite == EOverwrite::Ask) {
        strError = "--overwrite ask is a question, and --unattended asks none";
        return false;
    }

    // --help and --version answer whatever else is given (once it is valid).
    if (action == EOption::Help || action == EOption::Version) {
        options.m_action = action == EOption::Help ? EAction::Help : EAction::Version;
        return true;
    }
    if (!action.has_value()) {
        options.m_action = given.empty() ? EAction::Wizard : EAction::Install;
        return true;
    }
    switch (*action) {
    case EOption::List:
        options.m_action = EAction::List;
        break;
    case EOption::Check:
        options.m_action = EAction::Check;
        break;
    case EOption::ShowLicence:
        options.m_action = EAction::ShowLicence;
        break;
    default:
        options.m_action = EAction::ConsoleWizard;
        break;
    }
    for (const EOption option : given) {
        if (option != *action && !GoesWith(options.m_action, option)) {
            const auto actionEntry = std::find_if(kOptions.begin(), kOptions.end(),
                                                 [&](const COptionEntry& s) { return s.m_option == *action; });
            const auto otherEntry = std::find_if(kOptions.begin(), kOptions.end(),
                                                [&](const COptionEntry& s) { return s.m_option == option; });
            strError = "--" + std::string(otherEntry->m_name) + " cannot be used with --" +
                       std::string(actionEntry->m_name);
            return false;
        }
    }
    return true;
}

namespace {

// The help's text around the lines that differ between systems.
std::string HelpText(const std::string& strProgram, std::string_view wizard, std::string_view overwrite,
                     std::string_view console) {
    std::string text = "Usage: " + strProgram + " [OPTION]...\n"
                       "Installs what this archive carries. Without options it runs the installation\n";
    text += wizard;
    text += "\n"
            "Installing without the wizard:\n"
            "  --target DIR          install into DIR (folder macros such as [Temp]/x or ./x\n"
            "                        are allowed); default: the archive's own directory\n"
            "  --accept-licence      accept the archive's licence (needed when it has one)\n"
            "  --password-file FILE  read the password from the first line of FILE\n"
            "                        (- for standard input); never give it as an argument\n";
    text += overwrite;
    text += "  --autorun             open the archive's auto-run file when done\n"
            "  --no-autorun          do not open it (the default)\n"
            "  --unattended          ask no question at all; what one would need is an error\n"
            "\n"
            "Other actions:\n"
            "  --list                list the entries with size, date and mode\n"
            "  --check               read every entry and check its CRC; writes nothing\n"
            "  --show-licence        print the licence text\n";
    text += console;
    text += "  --help                print this help\n"
            "  --version             print the version\n"
            "\n"
            "Messages go to standard error; progress is shown on a terminal only.\n"
            "Exit status: 0 done, 1 damaged archive, 2 cancelled, 3 usage error (also a\n"
            "wrong password or a licence not accepted), 4 extraction failed.\n";
    return text;
}

} // namespace

std::string CommandLineHelp(const std::string& strProgram) {
    return HelpText(strProgram,
                    "wizard: in a window when there is a display, else on the terminal.\n",
                    "  --overwrite MODE      existing files: ask, all (replace), skip, or never\n"
                    "                        (stop at the first one); default: ask on a terminal,\n"
                    "                        never otherwise\n",
                    "  --console             run the wizard on the terminal even with a display\n");
}

std::string CommandLineHelpWithoutTerminal(const std::string& strProgram) {
    return HelpText(strProgram, "wizard in a window.\n",
                    "  --overwrite MODE      existing files: all (replace), skip, or never (stop at\n"
                    "                        the first one); default: never\n",
                    "");
}
