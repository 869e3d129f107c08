/*
 * Turns sfxpack's arguments into CPackOptions. Each argument is an operand, the end marker "--",
 * help or version, or an option looked up by exact name in kOptions, whose setter checks and
 * stores its value. A value comes after "=" or from the next argument, and setters refuse repeats
 * and bad values with CUsageError as they go. Checks that involve several options run only after
 * all arguments are read, and password bytes are zeroed in argv and in the local copies after use.
 * Exactly one SOURCE and an OUTPUT are required.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <string_view>

#include "PackErrors.h"
#include "ProjectTextWriter.h"
#include "ResourceContainer.h"

// Printed for -h and --help. SFXPACK_STUB_DIR_FROM_PROGRAM is joined in by string-literal
// concatenation, so it must expand to a string literal.
const char* const HelpText =
    "NAME\n"
    "    sfxpack - write a self-extracting archive for the sfxwizard stub\n"
    "\n"
    "SYNOPSIS\n"
    "    sfxpack [OPTION]... -o OUTPUT SOURCE\n"
    "\n"
    "DESCRIPTION\n"
    "    Writes OUTPUT: the stub program followed by the blocks it reads at\n"
    "    start-up: PROJECT (the settings below), LICENSE, ARCHIVE (the ZIP\n"
    "    payload), ARCHIVECRC (its CRC-32) and, with a password, PROTECTION\n"
    "    (PWDTEST with --legacy-protection).\n"
    "\n"
    "    SOURCE is a folder or a ZIP file. A folder is zipped (deflate, Unix\n"
    "    permissions, modification times, symbolic links as links, UTF-8\n"
    "    names) on every processor, straight into OUTPUT; its contents become\n"
    "    the top level of the archive. A ZIP file is embedded byte for byte.\n"
    "\n"
    "    On a terminal a status line shows the progress; a summary line on\n"
    "    standard output ends every successful run.\n"
    "\n"
    "    What the installer would refuse or rename is refused here, naming the\n"
    "    entry (or file) and the reason, so that an archive that packs installs\n"
    "    as packed: a name with a drive prefix (\"x:\"), a leading \"/\", a\n"
    "    backslash, a NUL byte or a \"..\" segment; two entries that land on\n"
    "    the same path; a link that leads outside the target folder. Each\n"
    "    entry of a ZIP file is read through as the installer reads it: stored\n"
    "    or deflated, not encrypted, a folder without data, sizes and CRC-32\n"
    "    that agree.\n"
    "\n"
    "    OUTPUT is replaced atomically and made executable (mode 0755); after\n"
    "    a failure nothing is left behind.\n"
    "\n"
    "OPTIONS\n"
    "    -o, --output OUTPUT\n"
    "        The self-extracting archive to write. Required.\n"
    "    --title TEXT\n"
    "        Title of the wizard and of its message boxes (WndTitle).\n"
    "    --target-dir DIR\n"
    "        Proposed target directory (TargetDir), written as given; it may\n"
    "        start with a folder macro such as \"[Temp]\" or \".\\\".\n"
    "    --target-dir-forced\n"
    "        The user cannot change the target directory (TargetDirForced).\n"
    "    --licence FILE\n"
    "        Licence text the user must accept (LICENSE): a regular file of at\n"
    "        most 1 MiB without a NUL byte. Without it the archive has no\n"
    "        licence.\n"
    "    --deploy-licence PATH\n"
    "        Also write the licence text to PATH inside the target directory\n"
    "        (DeployLicenseFile, DeployLicensePath). Needs --licence. PATH must\n"
    "        name a file below the target directory: relative, no \".\" or \"..\"\n"
    "        parts, no empty part, no separator (\"/\" or \"\\\") at the end.\n"
    "    --password-file FILE\n"
    "        Protect the payload with the password on the first line of FILE\n"
    "        (a regular file, or \"-\" for standard input; at most 1 KiB).\n"
    "        The key comes from every byte of the password with a random\n"
    "        salt and 600,000 rounds of PBKDF2-HMAC-SHA256; the payload is\n"
    "        encrypted with AES-256 and authenticated with HMAC-SHA256, which\n"
    "        is also how the installer checks the password. The password\n"
    "        itself is stored nowhere. Fewer than 8 characters give a warning.\n"
    "    --password PASSWORD\n"
    "        The same with the password on the command line. Other users can\n"
    "        see it in the process list: prefer --password-file.\n"
    "    --legacy-protection\n"
    "        With a password: the older format instead, which installers\n"
    "        made elsewhere may expect (AES-128, no salt, no authentication).\n"
    "        Only ASCII letters, digits, the space and ASCII punctuation tell\n"
    "        passwords apart there, and only the first 24 of them (after the\n"
    "        punctuation, which counts twice) reach the key; a hyphen only\n"
    "        separates, and every other character (any non-ASCII letter, a\n"
    "        tab) counts as the letter 'v'. Every part of the password that\n"
    "        does not count gives a warning; a password whose key is that of\n"
    "        the empty password (such as one of Cyrillic or Greek letters\n"
    "        only) would protect nothing and is refused.\n"
    "    --autorun FILE\n"
    "        Offer to open FILE (relative to the target directory) when the\n"
    "        extraction has finished (AutoRun, AutoRunFile).\n"
    "    --autorun-title TEXT\n"
    "        Caption of the auto-run check box (AutoRunTitle). Needs --autorun.\n"
    "    --autorun-forced\n"
    "        Always open the auto-run file (AutoRunForced). Needs --autorun.\n"
    "    --autorun-hidden\n"
    "        Hide the auto-run check box (AutoRunHidden). Needs --autorun.\n"
    "    --no-command-line\n"
    "        The archive ignores the options its users give it and always\n"
    "        runs the wizard (no --list, --check or unattended install).\n"
    "    --required-space BYTES\n"
    "        Disk space shown as needed (RequiredSpace). Default: the total\n"
    "        uncompressed size of the payload's entries.\n"
    "    --level N\n"
    "        Deflate level of the folder's files, 0 (store) to 9. Default: 6;\n"
    "        9 is much slower for about 1% less.\n"
    "    --dereference\n"
    "        Store what a symbolic link points to (a file, or a folder with its\n"
    "        contents) when the link is one the stub refuses to create: an\n"
    "        absolute one or one that leads out of the folder. Links that stay\n"
    "        inside are always stored as links.\n"
    "    -q, --quiet\n"
    "        No summary line; only warnings and errors.\n"
    "    -v, --verbose\n"
    "        List every entry on standard output as it is added.\n"
    "    --stub PATH\n"
    "        The stub program. Default: sfxwizard (sfxwizard.exe with\n"
    "        --windows) in the directory of sfxpack, else in\n"
    "        " SFXPACK_STUB_DIR_FROM_PROGRAM " from there, where the\n"
    "        installation puts the stubs. A stub that already carries blocks\n"
    "        contributes only its program part. A Windows stub (a PE file)\n"
    "        receives the blocks as resources of type FILE instead; it must not\n"
    "        be packed or signed already, and the blocks may take up to 2 GiB.\n"
    "    --windows\n"
    "        Write a Windows archive: the stub must be a Windows program.\n"
    "    --elevate\n"
    "        A Windows archive that asks to run as an administrator (its\n"
    "        manifest's execution level becomes requireAdministrator), for\n"
    "        archives that install into Program Files. Default: the user's\n"
    "        own rights (asInvoker).\n"
    "    --raw NAME=FILE\n"
    "        Embed the bytes of FILE as block NAME (1 to 15 bytes), replacing\n"
    "        the block sfxpack would write under that name. For testing.\n"
    "    -h, --help\n"
    "        Show this text and exit.\n"
    "    --version\n"
    "        Show the version and exit.\n"
    "\n"
    "    Every option may also be written --option=VALUE; \"--\" ends the\n"
    "    options. Texts written into PROJECT must not hold a line break or a\n"
    "    NUL byte and must not start or end with white space.\n"
    "\n"
    "WHAT SFXPACK REFUSES\n"
    "    An archive that packs is an archive that installs: sfxpack refuses,\n"
    "    with the name and the reason, whatever the stub would refuse or\n"
    "    silently change at installation, and writes nothing:\n"
    "    - in a folder: a name that is not UTF-8 or holds a backslash; a FIFO,\n"
    "      socket or device; a symbolic link that is absolute or leads out of\n"
    "      the folder (see --dereference); a file that cannot be read or\n"
    "      changes while it is packed;\n"
    "    - a ZIP file that the stub cannot read;\n"
    "    - for a Windows archive (a Windows stub), a name that Windows would\n"
    "      read otherwise or cannot hold: a device name in any part, with any\n"
    "      extension (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, also with the\n"
    "      superscript digits 1-3, CONIN$, CONOUT$: \"aux.txt\", \"nul/x\"); a\n"
    "      part ending in a dot or a space; a \":\" anywhere (a stream or a\n"
    "      drive); one of < > \" | ? *; a control character; a drive or root\n"
    "      in front; a part longer than 255 characters. Also two names that\n"
    "      are one on Windows, which ignores case and trailing dots and spaces\n"
    "      (\"Readme.txt\" and \"README.TXT\");\n"
    "    - a stub, licence, password file or block file that is not a\n"
    "      regular file (a FIFO would hang, /dev/zero fill memory), a licence\n"
    "      over 1 MiB, a password line over 1 KiB;\n"
    "    - a password that protects nothing (see --password);\n"
    "    - a --deploy-licence path outside the target directory;\n"
    "    - a PROJECT text with a line break, a NUL byte, or white space\n"
    "      around it, which the stub would read differently.\n"
    "    It warns, one line a pair, and packs all the same, about names that\n"
    "    differ only in case (\"Readme.TXT\" and \"readme.txt\"): where the\n"
    "    target's file system ignores case (vfat, exFAT, NTFS, ext4 with\n"
    "    casefold) they are one file, and the installation stops at the\n"
    "    second.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 on success, 2 for a usage error, 1 for any other failure.\n"
    "\n"
    "EXAMPLE\n"
    "    sfxpack --title \"Demo 1.0\" --target-dir \"[Temp]/demo\" \\\n"
    "            --licence LICENSE.txt --autorun readme.html \\\n"
    "            -o demo-setup ./demo\n";

namespace {

using std::string_view;

// The setting an option writes, given the option's value (empty for flags).
using OptionSetter = void (*)(CPackOptions&, string_view name, std::string& value);

// One row of kOptions: the long name, matched exactly; whether the option takes a value (after "="
// or as the next argument); and the setter that checks and stores it.
struct COptionEntry {
    string_view m_strName;
    bool m_bTakesValue;
    OptionSetter m_pSetter;
};

// Stores an option that may be given at most once, moving the value into the setting.
void SetOnce(std::optional<std::string>& target, string_view name, std::string& value) {
    if (target) {
        throw CUsageError("option " + std::string(name) + " given twice");
    }
    target = std::move(value);
}

// A value that ends up in the PROJECT text: checked here, so that a bad one
// is a usage error before anything is read or written.
void SetProjectText(std::optional<std::string>& target, string_view name, std::string& value) {
    // The check comes before SetOnce stores anything, so a bad value leaves the setting unset when
    // the usage error is thrown.
    CheckProjectValue(name, value);
    SetOnce(target, name, value);
}

// The licence copy is written to this path below the target directory, so it
// must name a file there: relative, without "." or ".." segments and without
// a separator at the end. Both separators count, as the stub reads both.
void SetDeployLicencePath(CPackOptions& options, string_view name, std::string& value) {
    // The PROJECT-text rules come first, so a value holding a line break is refused for that
    // reason before any path rule is applied.
    CheckProjectValue(name, value);
    const std::string prefix = "the value of " + std::string(name) + " must be ";
    if (value.empty()) {
        throw CUsageError(prefix + "the path of a file inside the target directory, not empty");
    }
    // A leading "/" or "\\", or an ASCII letter followed by ":" such as "C:x", gives a path that
    // is not relative to the target directory.
    if (value.front() == '/' || value.front() == '\\' ||
        (value.size() >= 2 && value[1] == ':' && std::isalpha(static_cast<unsigned char>(value[0])) != 0)) {
        throw CUsageError(prefix + "a path relative to the target directory, not '" + value + "'");
    }
    // Splits at either separator, including a final empty segment: "a/b" gives "a" and "b", while
    // "a/b/" also gives "" and so is refused, as is "a//b". The bound is inclusive so that a value
    // ending in a separator still yields that last empty segment.
    for (std::size_t start = 0; start <= value.size();) {
        // When no separator is left, npos is clamped to the size so that the last segment runs to
        // the end.
        const std::size_t end = std::min(value.find_first_of("/\\", start), value.size());
        const string_view segment = string_view(value).substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            throw CUsageError(prefix + "the path of a file inside the target directory, without empty, '.' "
                                       "or '..' parts and without a separator at the end, not '" + value + "'");
        }
        start = end + 1;
    }
    SetOnce(options.m_strDeployLicencePath, name, value);
}

void SetVerbosity(CPackOptions& options, EPackVerbosity verbosity) {
    // Normal is the default, so the first -q or -v sets the verbosity and the same option again is
    // accepted; the other one afterwards is refused. For example, -q -q passes, but -q -v does
    // not.
    if (options.m_eVerbosity != EPackVerbosity::Normal && options.m_eVerbosity != verbosity) {
        throw CUsageError("give either --quiet or --verbose, not both");
    }
    options.m_eVerbosity = verbosity;
}

std::int64_t ParseByteCount(string_view name, const std::string& value) {
    std::int64_t result = 0;
    // At most 18 digits keep the result below 10^18, well inside int64_t (about 9.2 * 10^18), so
    // the loop cannot overflow. A sign, spaces or a unit suffix are refused.
    const bool digitsOnly =
        !value.empty() && value.size() <= 18 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) {
        throw CUsageError("option " + std::string(name) + " needs a decimal number of bytes, not '" + value + "'");
    }
    for (const char c : value) {
        result = result * 10 + (c - '0');
    }
    return result;
}

void AddRawBlock(CPackOptions& options, string_view name, std::string& value) {
    const std::size_t equals = value.find('=');
    // Refused cases: no "=", an empty NAME ("=f") or an empty FILE ("n="). Only the first "="
    // splits, so "n=a=b" names the file "a=b".
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
        throw CUsageError("option " + std::string(name) + " needs NAME=FILE, not '" + value + "'");
    }
    std::string blockName = value.substr(0, equals);
    // The limit is the container format's name length, counted in bytes.
    if (blockName.size() > ResourceContainerFormat::kMaxNameLength) {
        throw CUsageError("block name '" + blockName + "' is longer than 15 bytes");
    }
    // Names are compared exactly, so "A" and "a" are two different blocks.
    for (const auto& [existing, file] : options.m_rawBlocks) {
        if (existing == blockName) {
            throw CUsageError("block " + blockName + " given twice with " + std::string(name));
        }
    }
    // Blocks are kept in command-line order. The file is only named here and is not opened.
    options.m_rawBlocks.emplace_back(std::move(blockName), value.substr(equals + 1));
}

// Looked up by exact long name after the short forms -o, -q and -v are rewritten; flags get an
// empty value. Flags and --level may be repeated: a flag just sets its field again, and the last
// --level wins.
const COptionEntry kOptions[] = {
    {"--output", true,
     [](CPackOptions& o, string_view n, std::string& v) {
         // The output has no optional wrapper, so an empty string means "not given". An empty
         // value must therefore be refused here; otherwise a second -o would pass the repeat
         // check.
         if (!o.m_strOutput.empty()) {
             throw CUsageError("option " + std::string(n) + " given twice");
         }
         if (v.empty()) {
             throw CUsageError("option " + std::string(n) + " needs a file name");
         }
         o.m_strOutput = std::move(v);
     }},
    {"--title", true, [](CPackOptions& o, string_view n, std::string& v) { SetProjectText(o.m_strTitle, n, v); }},
    {"--target-dir", true,
     [](CPackOptions& o, string_view n, std::string& v) { SetProjectText(o.m_strTargetDir, n, v); }},
    {"--target-dir-forced", false, [](CPackOptions& o, string_view, std::string&) { o.m_bTargetDirForced = true; }},
    {"--licence", true, [](CPackOptions& o, string_view n, std::string& v) { SetOnce(o.m_strLicenceFile, n, v); }},
    {"--deploy-licence", true, SetDeployLicencePath},
    {"--password", true,
     [](CPackOptions& o, string_view n, std::string& v) {
         // m_bPassword, not the stored password, marks the option as given, so an empty
         // "--password=" still counts once.
         if (o.m_bPassword) {
             throw CUsageError("option " + std::string(n) + " given twice");
         }
         o.m_password.Assign(v.data(), v.size());
         o.m_bPassword = true;
     }},
    {"--password-file", true,
     [](CPackOptions& o, string_view n, std::string& v) { SetOnce(o.m_strPasswordFile, n, v); }},
    {"--autorun", true, [](CPackOptions& o, string_view n, std::string& v) { SetProjectText(o.m_strAutoRunFile, n, v); }},
    {"--autorun-title", true,
     [](CPackOptions& o, string_view n, std::string& v) { SetProjectText(o.m_strAutoRunTitle, n, v); }},
    {"--autorun-forced", false, [](CPackOptions& o, string_view, std::string&) { o.m_bAutoRunForced = true; }},
    {"--autorun-hidden", false, [](CPackOptions& o, string_view, std::string&) { o.m_bAutoRunHidden = true; }},
    {"--no-command-line", false, [](CPackOptions& o, string_view, std::string&) { o.m_bNoCommandLine = true; }},
    {"--legacy-protection", false,
     [](CPackOptions& o, string_view, std::string&) { o.m_bLegacyProtection = true; }},
    {"--required-space", true,
     [](CPackOptions& o, string_view n, std::string& v) {
         if (o.m_nRequiredSpace) {
             throw CUsageError("option " + std::string(n) + " given twice");
         }
         o.m_nRequiredSpace = ParseByteCount(n, v);
     }},
    {"--level", true,
     [](CPackOptions& o, string_view n, std::string& v) {
         // Exactly one digit is accepted: "10", " 5" and "" are refused. The digit's character
         // code minus '0' gives the level, so '7' gives 7.
         if (v.size() != 1 || v[0] < '0' || v[0] > '9') {
             throw CUsageError("option " + std::string(n) + " needs a compression level from 0 to 9, not '" + v + "'");
         }
         o.m_nLevel = v[0] - '0';
     }},
    {"--dereference", false, [](CPackOptions& o, string_view, std::string&) { o.m_bDereference = true; }},
    {"--quiet", false, [](CPackOptions& o, string_view, std::string&) { SetVerbosity(o, EPackVerbosity::Quiet); }},
    {"--verbose", false,
     [](CPackOptions& o, string_view, std::string&) { SetVerbosity(o, EPackVerbosity::Verbose); }},
    {"--stub", true, [](CPackOptions& o, string_view n, std::string& v) { SetOnce(o.m_strStub, n, v); }},
    {"--windows", false, [](CPackOptions& o, string_view, std::string&) { o.m_bWindows = true; }},
    {"--elevate", false, [](CPackOptions& o, string_view, std::string&) { o.m_bElevate = true; }},
    {"--raw", true, AddRawBlock},
};

// Overwrites the bytes of an argument in place, so that /proc/PID/cmdline
// no longer shows them.
void WipeArgument(char* text) { SecureZero(text, std::strlen(text)); }

// Runs after every argument has been read, so an option may come before or after the option it
// depends on.
void CheckCombinations(const CPackOptions& options) {
    const auto needs = [](bool given, bool needed, const char* option, const char* other) {
        if (given && !needed) {
            throw CUsageError(std::string(option) + " needs " + other);
        }
    };
    needs(options.m_bTargetDirForced, options.m_strTargetDir.has_value(), "--target-dir-forced", "--target-dir");
    needs(options.m_strDeployLicencePath.has_value(), options.m_strLicenceFile.has_value(), "--deploy-licence",
             "--licence");
    const bool autoRun = options.m_strAutoRunFile.has_value();
    needs(options.m_strAutoRunTitle.has_value(), autoRun, "--autorun-title", "--autorun");
    needs(options.m_bAutoRunForced, autoRun, "--autorun-forced", "--autorun");
    needs(options.m_bAutoRunHidden, autoRun, "--autorun-hidden", "--autorun");
    // The two password sources exclude each other. Either one satisfies --legacy-protection below.
    if (options.m_bPassword && options.m_strPasswordFile) {
        throw CUsageError("give either --password or --password-file, not both");
    }
    // --legacy-protection needs a password given either way; for example, "--password-file f
    // --legacy-protection" passes.
    needs(options.m_bLegacyProtection, options.m_bPassword || options.m_strPasswordFile.has_value(),
          "--legacy-protection", "a password");
}

}  // namespace

ECommand ParseCommandLine(int argc, char** argv, CPackOptions& options) {
    // argv[0] is the program and is skipped; an argc of 0 or less gives no arguments.
    const std::span<char*> arguments(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // Operands are anything after "--", an empty argument, anything not starting with "-", and
        // "-" itself. For example, "sfxpack -o out -- -dir" takes "-dir" as SOURCE.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            operands.push_back(std::move(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help and version return at once, ignoring the remaining arguments and the checks for
        // SOURCE and OUTPUT. Options before them have already been applied or refused.
        if (argument == "-h" || argument == "--help") {
            return ECommand::ShowHelp;
        }
        if (argument == "--version") {
            return ECommand::ShowVersion;
        }
        // Only the exact short forms are aliases, so "-o=x" and "-ofile" stay unknown. This also
        // keeps the "=" offset used below valid within argv.
        if (argument == "-o") {
            argument = "--output";
        } else if (argument == "-q") {
            argument = "--quiet";
        } else if (argument == "-v") {
            argument = "--verbose";
        }
        // The name ends at the first "=": "--title=A=B" gives the name "--title" and the value
        // "A=B". Without "=", the whole argument is the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [&](const COptionEntry& s) { return s.m_strName == name; });
        if (option == std::end(kOptions)) {
            throw CUsageError("unknown option '" + name + "'");
        }
        std::string value;
        char* valueText = nullptr;
        if (equals != std::string::npos) {
            // A flag written with "=", such as "--quiet=1", is refused rather than having its
            // value ignored.
            if (!option->m_bTakesValue) {
                throw CUsageError("option " + name + " takes no value");
            }
            value = argument.substr(equals + 1);
            // Points into argv at the same offset, because this argument was not rewritten, so the
            // password's bytes can be wiped in place there.
            valueText = arguments[i] + equals + 1;
        } else if (option->m_bTakesValue) {
            // A value-taking option given as the last argument, such as a trailing "-o", has no
            // value to take.
            if (i + 1 == arguments.size()) {
                throw CUsageError("option " + name + " needs a value");
            }
            // The next argument is taken as the value even if it starts with "-", as in "--title
            // -x".
            valueText = arguments[++i];
            value = valueText;
        }
        if (name == "--password") {
            // The wipe happens before the setter runs, so argv no longer shows the password
            // whether or not the setter throws.
            WipeArgument(valueText);
        }
        option->m_pSetter(options, name, value);
        // Zeroes whatever the local copies still hold, since after "=" the argument carries the
        // value too.
        SecureZero(argument.data(), argument.size());
        SecureZero(value.data(), value.size());
    }
    // Exactly one operand is the SOURCE. A missing SOURCE is reported before a missing OUTPUT.
    if (operands.empty()) {
        throw CUsageError("no SOURCE folder or ZIP file given");
    }
    if (operands.size() > 1) {
        throw CUsageError("more than one SOURCE given: '" + operands[0] + "' and '" + operands[1] + "'");
    }
    // The operand is stored as given; whether it is a folder or a ZIP file is not checked here.
    options.m_strSource = operands[0];
    if (options.m_strOutput.empty()) {
        throw CUsageError("no OUTPUT given (-o OUTPUT)");
    }
    // Combinations are checked last, once SOURCE and OUTPUT are known to be present.
    CheckCombinations(options);
    return ECommand::Pack;
}
