#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Every option of the stub in one table: its spellings, its value and its
// help. The parser, the --help text and the "did you mean" hint all read
// it, and so can anything else that documents the options.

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
    Quiet,
    NoProgress,
};

// The number of options, one row each.
constexpr std::size_t kOptionCount = static_cast<std::size_t>(EOption::NoProgress) + 1;

// Where --help lists an option.
enum class EOptionGroup {
    Install, // installing without the wizard
    Output,  // what an installation prints
    Action,  // the other actions
};

struct COptionRow {
    EOption m_option;
    std::string_view m_name;      // the long name without "--"
    std::string_view m_alias;     // another accepted long name, or empty
    char m_cShort;                // the one-letter form after "-", or '\0'
    std::string_view m_valueName; // "DIR" for an option that takes a value, else empty
    EOptionGroup m_group;
    std::string_view m_help;      // one or two sentences, no line ends
};

[[nodiscard]] std::span<const COptionRow> CommandLineOptionTable();

// The table's row of an option.
[[nodiscard]] const COptionRow& OptionRow(EOption option);
