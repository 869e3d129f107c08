#include "cli/CommandLineOptions.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "StringHelpers.h"
#include "cli/CommandLineOptionTable.h"
#include "ui/console/ConsoleText.h"

namespace {

using EAction = CCommandLineOptions::EAction;
using EOverwrite = CCommandLineOptions::EOverwrite;

// The option that an argument names: "--name", "--name=value", or "-h".
const COptionRow* FindOption(std::string_view name, bool bShort) {
    for (const COptionRow& row : CommandLineOptionTable()) {
        if (bShort ? name.size() == 1 && name.front() == row.m_cShort
                   : name == row.m_name || (!row.m_alias.empty() && name == row.m_alias)) {
            return &row;
        }
    }
    return nullptr;
}

// The number of single-letter edits (insert, delete, replace, swap two
// neighbours) that turn one word into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i * nWidth + j]: the distance between a's first i and b's first j letters.
    const std::size_t nWidth = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * nWidth);
    for (std::size_t i = 0; i <= a.size(); ++i) {
        for (std::size_t j = 0; j <= b.size(); ++j) {
            std::size_t& nCell = d[i * nWidth + j];
            if (i == 0 || j == 0) {
                nCell = i + j;
                continue;
            }
            const std::size_t nCost = a[i - 1] == b[j - 1] ? 0 : 1;
            nCell = std::min({d[(i - 1) * nWidth + j] + 1, d[i * nWidth + j - 1] + 1,
                              d[(i - 1) * nWidth + j - 1] + nCost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                nCell = std::min(nCell, d[(i - 2) * nWidth + j - 2] + 1);
            }
        }
    }
    return d.back();
}

// Calls visit(name) for every long name of the table, aliases included.
template <class TVisit> void ForEachLongName(TVisit visit) {
    for (const COptionRow& row : CommandLineOptionTable()) {
        visit(row.m_name);
        if (!row.m_alias.empty()) {
            visit(row.m_alias);
        }
    }
}

// The known long name nearest to what was typed (dashes and a value cut
// off): the only one that it begins, else the closest within a few
// letters' slips. Empty when none is near.
std::string_view NearestOptionName(std::string_view typed) {
    typed.remove_prefix(std::min(typed.find_first_not_of('-'), typed.size()));
    typed = typed.substr(0, typed.find('='));
    if (typed.size() < 2) {
        return {};
    }
    std::string_view begun;
    std::size_t nBegun = 0;
    ForEachLongName([&](std::string_view name) {
        if (name.starts_with(typed)) {
            begun = name;
            ++nBegun;
        }
    });
    if (nBegun == 1 && typed.size() >= 3) {
        return begun;
    }
    const std::size_t nAllowed = typed.size() <= 4 ? 1 : typed.size() <= 8 ? 2 : 3;
    std::string_view nearest;
    std::size_t nNearest = nAllowed + 1;
    ForEachLongName([&](std::string_view name) {
        if (const std::size_t nDistance = EditDistance(typed, name); nDistance < nNearest) {
            nearest = name;
            nNearest = nDistance;
        }
    });
    return nearest;
}

// The reason, with the nearest option's name when one is near what was typed.
std::string WithSuggestion(std::string_view reason, std::string_view typed) {
    const std::string_view nearest = NearestOptionName(typed);
    return nearest.empty() ? std::string(reason) : Concat({reason, "; did you mean '--", nearest, "'?"});
}

// "option '--target' needs a value": a fault of an option as it was typed.
std::string OptionFault(std::string_view typed, std::string_view fault) {
    return Concat({"option '", typed, "' ", fault});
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
// payload, --unattended (no questions) anywhere but the wizards, and --quiet
// where there is a line of success to leave out.
bool GoesWith(EAction action, EOption option) {
    switch (action) {
    case EAction::List:
        return option == EOption::PasswordFile || option == EOption::Unattended;
    case EAction::Check:
        return option == EOption::PasswordFile || option == EOption::Unattended || option == EOption::Quiet;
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
    // The options in the order given; each may be given once.
    std::array<EOption, kOptionCount> given{};
    std::size_t nGiven = 0;
    bool bAutoRunGiven = false;
    bool bNoAutoRunGiven = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool bLong = arg.size() >= 3 && arg.compare(0, 2, "--") == 0;
        const bool bShort = arg.size() == 2 && arg[0] == '-' && arg[1] != '-';
        if (!bLong && !bShort) {
            const bool bOperand = arg == "--" || arg.empty() || arg[0] != '-';
            strError = WithSuggestion(Concat({bOperand ? "unexpected argument '" : "unknown option '", arg, "'"}), arg);
            return false;
        }
        const std::size_t nEquals = bLong ? arg.find('=') : std::string::npos;
        // The option as it was typed, without a value (an alias as the alias):
        // messages name it so.
        const std::string_view typed = std::string_view(arg).substr(0, nEquals);
        const COptionRow* pRow = FindOption(typed.substr(bShort ? 1 : 2), bShort);
        if (pRow == nullptr) {
            strError = WithSuggestion(Concat({"unknown option '", typed, "'"}), arg);
            return false;
        }
        std::string value;
        if (!pRow->m_valueName.empty()) {
            if (nEquals != std::string::npos) {
                value = arg.substr(nEquals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                strError = OptionFault(typed, "needs a value");
                return false;
            }
            if (!IsUsableValue(value)) {
                strError = OptionFault(typed, "needs a value that is not empty");
                return false;
            }
        } else if (nEquals != std::string::npos) {
            strError = OptionFault(typed, "takes no value");
            return false;
        }
        if (std::find(given.begin(), given.begin() + nGiven, pRow->m_option) != given.begin() + nGiven) {
            strError = OptionFault(typed, "is given twice");
            return false;
        }
        given[nGiven++] = pRow->m_option;

        switch (pRow->m_option) {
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
            action = pRow->m_option;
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
                strError = Concat({"option '--overwrite' takes ask, all, skip or never, not '", value, "'"});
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
        case EOption::Quiet:
            options.m_bQuiet = true;
            break;
        case EOption::NoProgress:
            options.m_bNoProgress = true;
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
        options.m_action = nGiven == 0 ? EAction::Wizard : EAction::Install;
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
    for (const EOption option : std::span(given).first(nGiven)) {
        if (option != *action && !GoesWith(options.m_action, option)) {
            strError = Concat({"--", OptionRow(option).m_name, " cannot be used with --", OptionRow(*action).m_name});
            return false;
        }
    }
    return true;
}

namespace {

constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kHelpColumn = 24;

// The help of an option where the program asks nothing on a terminal and has
// no wizard there (Windows): the same as elsewhere, except for the options
// that only a terminal gives a meaning to; empty for an option not offered.
std::string_view HelpWithoutTerminal(const COptionRow& row) {
    switch (row.m_option) {
    case EOption::Console:
        return {};
    case EOption::Overwrite:
        return "existing files: all (replace), skip, or never (stop at the first one); default: never";
    default:
        return row.m_help;
    }
}

// Appends "  -h, --help            print this help", wrapped under its column.
void AppendHelpLine(std::string& strText, const COptionRow& row, std::string_view help) {
    const std::size_t nStart = strText.size();
    strText += "  ";
    if (row.m_cShort != '\0') {
        strText.append({'-', row.m_cShort, ',', ' '});
    }
    strText.append("--").append(row.m_name);
    if (!row.m_valueName.empty()) {
        strText.append(" ").append(row.m_valueName);
    }
    if (strText.size() - nStart + 2 > kHelpColumn) {
        strText.append("\n").append(kHelpColumn, ' ');
    } else {
        strText.append(kHelpColumn - (strText.size() - nStart), ' ');
    }
    std::string strHelp(help);
    if (!row.m_alias.empty()) {
        strHelp.append(" (also --").append(row.m_alias).append(")");
    }
    const std::vector<std::string> lines = WrapText(strHelp, kHelpWidth - kHelpColumn);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            strText.append(kHelpColumn, ' ');
        }
        strText.append(lines[i]).append("\n");
    }
}

void AppendHelpGroup(std::string& strText, EOptionGroup group, const char* pszHeading, bool bTerminal) {
    strText.append("\n").append(pszHeading).append("\n");
    for (const COptionRow& row : CommandLineOptionTable()) {
        const std::string_view help = bTerminal ? row.m_help : HelpWithoutTerminal(row);
        if (row.m_group == group && !help.empty()) {
            AppendHelpLine(strText, row, help);
        }
    }
}

std::string HelpText(const std::string& strProgram, bool bTerminal) {
    std::string strText = Concat({"Usage: ", strProgram,
                                  " [OPTION]...\n"
                                  "Installs what this archive carries. Without options it runs the installation\n",
                                  bTerminal ? "wizard: in a window when there is a display, else on the terminal.\n"
                                            : "wizard in a window.\n"});
    AppendHelpGroup(strText, EOptionGroup::Install, "Installing without the wizard:", bTerminal);
    AppendHelpGroup(strText, EOptionGroup::Output, "What an installation prints:", bTerminal);
    AppendHelpGroup(strText, EOptionGroup::Action, "Other actions:", bTerminal);
    strText += "\n"
               "A successful installation ends with one line on standard output: the entries,\n"
               "the bytes, the target directory and the time it took. Messages go to standard\n"
               "error; progress is shown on a terminal only.\n"
               "Exit status: 0 done, 1 damaged archive, 2 cancelled, 3 usage error (also a\n"
               "wrong password or a licence not accepted), 4 extraction failed.\n";
    return strText;
}

} // namespace

std::string CommandLineHelp(const std::string& strProgram) {
    return HelpText(strProgram, true);
}

std::string CommandLineHelpWithoutTerminal(const std::string& strProgram) {
    return HelpText(strProgram, false);
}
