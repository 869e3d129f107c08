/*
 * Holds the single table of command-line options, one row per EOption, and hands it out whole as a
 * span or row by row through OptionRow.
 */
#include "cli/CommandLineOptionTable.h"

#include <array>

namespace {

using G = EOptionGroup;

// Row order is the order that --help prints within each group and that the option lookup and the
// name suggestion walk. It differs from the enum's order, so a row is found by its m_option and
// never by index.
constexpr std::array kOptions{
    COptionRow{EOption::Target, "target", "", '\0', "DIR", G::Install,
                "install into DIR (folder macros such as [Temp]/x or ./x, and ~ for the home directory, are "
                "allowed); default: the archive's own directory"},
    COptionRow{EOption::AcceptLicence, "accept-licence", "accept-license", '\0', "", G::Install,
                "accept the archive's licence (needed when it has one)"},
    COptionRow{EOption::PasswordFile, "password-file", "", '\0', "FILE", G::Install,
                "read the password from the first line of FILE (- for standard input); never give it as an "
                "argument"},
    COptionRow{EOption::Overwrite, "overwrite", "", '\0', "MODE", G::Install,
                "existing files: ask, all (replace), skip, or never (stop at the first one); default: ask on a "
                "terminal, never otherwise"},
    COptionRow{EOption::AutoRun, "autorun", "", '\0', "", G::Install,
                "open the archive's auto-run file when done"},
    COptionRow{EOption::NoAutoRun, "no-autorun", "", '\0', "", G::Install, "do not open it (the default)"},
    COptionRow{EOption::Unattended, "unattended", "", '\0', "", G::Install,
                "ask no question at all; what one would need is an error"},
    COptionRow{EOption::Quiet, "quiet", "", '\0', "", G::Output,
                "print neither the progress nor the summary line; messages about failures still go to standard "
                "error"},
    COptionRow{EOption::NoProgress, "no-progress", "", '\0', "", G::Output,
                "do not draw the progress on the terminal"},
    COptionRow{EOption::List, "list", "", '\0', "", G::Action, "list the entries with size, date and mode"},
    COptionRow{EOption::Check, "check", "", '\0', "", G::Action,
                "read every entry and check its CRC; writes nothing"},
    COptionRow{EOption::ShowLicence, "show-licence", "show-license", '\0', "", G::Action,
                "print the licence text"},
    COptionRow{EOption::Console, "console", "", '\0', "", G::Action,
                "run the wizard on the terminal even with a display"},
    COptionRow{EOption::Help, "help", "", 'h', "", G::Action, "print this help"},
    COptionRow{EOption::Version, "version", "", '\0', "", G::Action, "print the version"},
};

// Only the count is checked here; which option each row carries is not.
static_assert(kOptions.size() == kOptionCount, "one row per option");

} // namespace

std::span<const COptionRow> CommandLineOptionTable() {
    return kOptions;
}

// A linear search over the fifteen rows, comparing m_option.
const COptionRow& OptionRow(EOption option) {
    for (const COptionRow& row : kOptions) {
        if (row.m_option == option) {
            return row;
        }
    }
    // Reached only for an option that no row carries; the table's first row, --target, is the
    // answer then.
    return kOptions.front();
}
