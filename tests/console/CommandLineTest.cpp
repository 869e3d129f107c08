#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallTestSupport.h"
#include "ResourceContainer.h"
#include "cli/CommandLineOptions.h"

// The archive's command line: packed archives run as programs with options,
// without a terminal; each case checks the exit status, the messages and
// the tree on disk.

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kPassword = "s3cret";

// Bytes that deflate cannot shrink, so that they stand in the archive as
// they are and one of them can be damaged on purpose.
std::string Noise() {
    std::string strNoise;
    std::uint32_t nState = 12345;
    for (int i = 0; i < 4096; ++i) {
        nState = nState * 1103515245U + 12345U;
        strNoise += static_cast<char>(nState >> 24U);
    }
    return strNoise;
}

// DamagedWithoutDigest: one byte of an entry's data flipped in an archive
// that carries no digest of its payload (as another packer's), so that the
// damage is found only when the entry is read.
// LegacyProtected: the legacy format (sfxpack --legacy-protection).
// TamperedProtected: a protected archive whose payload was changed by someone
// who also removed its CRC-32; only the password's authentication finds it.
enum class EArchive { Plain, Protected, LegacyProtected, TamperedProtected, Forced, DamagedWithoutDigest, NoCommandLine };
// What the target holds afterwards: nothing (or only what was there),
// the whole tree, the whole tree with the old readme.txt kept or replaced,
// or a run that stopped before readme.txt (the last entry): it is missing
// or still the old one.
enum class ETree { Untouched, Installed, KeptOld, ReplacedOld, StoppedBeforeReadme };

// The names in a tree, for failure messages (the contents are binary).
std::string NamesOf(const std::map<std::string, std::string>& tree) {
    std::string strNames;
    for (const auto& [strName, strContent] : tree) {
        strNames += strName + " (" + std::to_string(strContent.size()) + " bytes) ";
    }
    return strNames;
}

struct CCommandLineCase {
    const char* m_pszName;
    EArchive m_archive;
    bool m_bExistingTree;   // the target holds an older readme.txt
    // "@T" is the target, "@P" the password file, "@W" a wrong one, "@L" one
    // whose line is too long, "@R" the test's folder
    std::vector<std::string> m_args;
    int m_nStatus;
    const char* m_pszMessage;  // on standard error
    const char* m_pszOutput;   // on standard output
    ETree m_tree;
};

void PrintTo(const CCommandLineCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

// An archive packed per test and run as a program without a terminal.
class CCommandLineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "sfx-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_root = strTemplate;
        WriteFile(m_root / "src/readme.txt", "Read me first.\n");
        WriteFile(m_root / "src/bin/tool.dat", std::string("\0\1\2binary\xff", 10));
        WriteFile(m_root / "src/noise.bin", Noise());
        WriteFile(m_root / "licence.txt", "Terms of use.\n");
        WriteFile(m_root / "password.txt", std::string(kPassword) + "\n");
        WriteFile(m_root / "wrong.txt", "not-it\n");
        // One byte past the longest line that is read.
        WriteFile(m_root / "long.txt", std::string(4096, 'x'));
    }
    void TearDown() override { fs::remove_all(m_root); }

    [[nodiscard]] fs::path Target() const { return m_root / "out"; }
    [[nodiscard]] fs::path Archive() const { return m_root / "setup"; }

    void Pack(EArchive archive) {
        std::vector<std::string> argv{SFX_PACK_PATH, "--stub", SFX_WIZARD_PATH, "--title", "Demo Setup",
                                      "--licence", (m_root / "licence.txt").string()};
        switch (archive) {
        case EArchive::Protected:
            argv.insert(argv.end(), {"--password-file", (m_root / "password.txt").string()});
            break;
        case EArchive::LegacyProtected:
            argv.insert(argv.end(), {"--password-file", (m_root / "password.txt").string(), "--legacy-protection"});
            break;
        case EArchive::TamperedProtected:
            WriteFile(m_root / "empty", "");
            argv.insert(argv.end(), {"--password-file", (m_root / "password.txt").string(), "--raw",
                                     "ARCHIVECRC=" + (m_root / "empty").string()});
            break;
        case EArchive::Forced:
            argv.insert(argv.end(), {"--target-dir", (m_root / "fixed").string(), "--target-dir-forced"});
            break;
        case EArchive::NoCommandLine:
            argv.emplace_back("--no-command-line");
            break;
        case EArchive::DamagedWithoutDigest:
            WriteFile(m_root / "empty", "");
            argv.insert(argv.end(), {"--raw", "ARCHIVECRC=" + (m_root / "empty").string()});
            break;
        default:
            break;
        }
        argv.insert(argv.end(), {"-o", Archive().string(), (m_root / "src").string()});
        std::string strOutput;
        ASSERT_EQ(RunToEnd(argv, strOutput), 0) << strOutput;
        if (archive == EArchive::DamagedWithoutDigest) {
            Damage();
        }
        if (archive == EArchive::TamperedProtected) {
            std::string strBytes = ReadFile(Archive());
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(strBytes.data()),
                                                      strBytes.size());
            const std::span<const std::uint8_t> payload = CResourceContainer(bytes).Find("ARCHIVE");
            ASSERT_FALSE(payload.empty());
            strBytes[static_cast<std::size_t>(payload.data() - bytes.data()) + payload.size() / 2] ^= 0x01;
            WriteFile(Archive(), strBytes);
        }
    }

    // Flips one byte in the middle of the stored noise.
    void Damage() const {
        std::string strBytes = ReadFile(Archive());
        const std::size_t nAt = strBytes.find(Noise().substr(1024, 64));
        ASSERT_NE(nAt, std::string::npos);
        strBytes[nAt + 10] = static_cast<char>(strBytes[nAt + 10] ^ 0x55);
        WriteFile(Archive(), strBytes);
    }

    // Runs the archive with these options and no input; standard error
    // goes to its own file.
    int Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$SFX_TEST_STDERR\"",
                                      Archive().string()};
        for (const std::string& arg : args) {
            argv.push_back(arg == "@T"   ? Target().string()
                           : arg == "@P" ? (m_root / "password.txt").string()
                           : arg == "@W" ? (m_root / "wrong.txt").string()
                           : arg == "@L" ? (m_root / "long.txt").string()
                           : arg == "@R" ? m_root.string()
                                         : arg);
        }
        std::vector<std::string> environment = ConsoleEnvironment(m_root.string());
        environment.push_back("SFX_TEST_STDERR=" + (m_root / "stderr.txt").string());
        // "~/out" is the target.
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("HOME="); });
        environment.push_back("HOME=" + m_root.string());
        CChildProcess child(argv, environment);
        child.WriteInputAndClose("");
        const int nStatus = child.Wait();
        m_strOut = child.GetOutput();
        m_strErr = ReadFile(m_root / "stderr.txt");
        return nStatus;
    }

    fs::path m_root;
    std::string m_strOut;
    std::string m_strErr;
};

class CommandLineTest : public CCommandLineFixture, public ::testing::WithParamInterface<CCommandLineCase> {};

TEST_P(CommandLineTest, ExitStatusMessageAndTree) {
    const CCommandLineCase& c = GetParam();
    Pack(c.m_archive);
    const std::string strOld = "an older readme\n";
    if (c.m_bExistingTree) {
        WriteFile(Target() / "readme.txt", strOld);
    }
    EXPECT_EQ(Run(c.m_args), c.m_nStatus) << m_strErr;
    EXPECT_THAT(m_strErr, HasSubstr(c.m_pszMessage));
    EXPECT_THAT(m_strOut, HasSubstr(c.m_pszOutput));
    EXPECT_EQ(m_strErr.find(kPassword), std::string::npos);

    std::map<std::string, std::string> expected = TreeOf(m_root / "src");
    const std::map<std::string, std::string> actual = TreeOf(Target());
    switch (c.m_tree) {
    case ETree::Untouched:
        expected.clear();
        if (c.m_bExistingTree) {
            expected["readme.txt"] = strOld;
        }
        break;
    case ETree::Installed:
    case ETree::ReplacedOld:
        break;
    case ETree::KeptOld:
        expected["readme.txt"] = strOld;
        break;
    case ETree::StoppedBeforeReadme:
        expected.erase("readme.txt");
        if (c.m_bExistingTree) {
            expected["readme.txt"] = strOld;
        }
        // The entry that failed may be there in part.
        expected.erase("noise.bin");
        break;
    }
    std::map<std::string, std::string> compared = actual;
    if (c.m_tree == ETree::StoppedBeforeReadme) {
        compared.erase("noise.bin");
    }
    EXPECT_TRUE(compared == expected) << "on disk: " << NamesOf(actual) << "\nexpected: " << NamesOf(expected);
    EXPECT_FALSE(fs::exists(m_root / "fixed")) << "the archive's own directory is never made";
}

// Names and the licence come from whoever made the archive: their control
// characters are shown, never sent to the terminal.
TEST_F(CommandLineTest, ArchiveTextsAreShownEscaped) {
    WriteFile(m_root / "src" / "\x1b]0;owned\x07.txt", "x");
    // A line separator would start a new line of the listing that looks like an entry.
    WriteFile(m_root / "src" / "setup.txt\xe2\x80\xa8       17  2024-01-01 00:00  -rw-r--r--  fake.txt", "x");
    WriteFile(m_root / "licence.txt", "Terms\x1b[2J of use.\n");
    Pack(EArchive::Plain);

    EXPECT_EQ(Run({"--list"}), 0) << m_strErr;
    EXPECT_EQ(m_strOut.find('\x1b'), std::string::npos);
    EXPECT_THAT(m_strOut, HasSubstr("\\x1B]0;owned\\x07.txt"));
    EXPECT_EQ(m_strOut.find("\xe2\x80\xa8"), std::string::npos);
    EXPECT_THAT(m_strOut, HasSubstr("setup.txt\\u2028       17"));

    EXPECT_EQ(Run({"--show-licence"}), 0) << m_strErr;
    EXPECT_EQ(m_strOut.find('\x1b'), std::string::npos);
    EXPECT_THAT(m_strOut, HasSubstr("Terms\\x1B[2J of use."));
}

// A FIFO that no one writes to opens at once and is waited for; Ctrl+C
// ends the wait (the handler lets system calls resume, but not the wait).
TEST_F(CommandLineTest, CtrlCEndsTheWaitForAPasswordFromAFifo) {
    Pack(EArchive::Protected);
    const fs::path fifo = m_root / "password.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CChildProcess child({Archive().string(), "--list", "--password-file", fifo.string()},
                        ConsoleEnvironment(m_root.string()));
    child.WriteInputAndClose("");
    // Opening for writing without waiting succeeds once a reader has it
    // open; the writer stays, silent, so the reader keeps waiting.
    int nWriter = -1;
    for (int i = 0; i < 1000 && nWriter < 0; ++i) {
        nWriter = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (nWriter < 0) {
            poll(nullptr, 0, 10);
        }
    }
    ASSERT_GE(nWriter, 0) << "the archive never opened the FIFO";
    child.Signal(SIGINT);
    const std::optional<int> status = child.WaitAtMost(std::chrono::seconds(20));
    close(nWriter);
    ASSERT_TRUE(status.has_value()) << "Ctrl+C did not end the wait";
    EXPECT_EQ(*status, ExitCancelled) << child.GetOutput();
}

// At the terminal's prompt the password is typed without echo, and Ctrl+C
// cancels the run like everywhere else.
TEST_F(CommandLineTest, PasswordPromptOnTheTerminal) {
    Pack(EArchive::Protected);
    {
        CTerminalProcess typed({Archive().string(), "--list"}, ConsoleEnvironment(m_root.string()));
        ASSERT_TRUE(typed.ReadUntil("Password: ", std::chrono::seconds(20))) << typed.GetOutput();
        typed.Type(std::string(kPassword) + "\r");
        const std::optional<int> status = typed.WaitAtMost(std::chrono::seconds(20));
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ExitDone) << typed.GetOutput();
        EXPECT_THAT(typed.GetOutput(), HasSubstr("readme.txt"));
        EXPECT_EQ(typed.GetOutput().find(kPassword), std::string::npos) << "echoed";
    }
    CTerminalProcess interrupted({Archive().string(), "--list"}, ConsoleEnvironment(m_root.string()));
    ASSERT_TRUE(interrupted.ReadUntil("Password: ", std::chrono::seconds(20))) << interrupted.GetOutput();
    interrupted.Type("s3");
    interrupted.Type("\x03");
    const std::optional<int> status = interrupted.WaitAtMost(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "Ctrl+C did not end the prompt";
    EXPECT_EQ(*status, ExitCancelled) << interrupted.GetOutput();
    EXPECT_THAT(interrupted.GetOutput(), Not(HasSubstr("readme.txt")));
}

const std::vector<std::string> kInstall = {"--unattended", "--target", "@T", "--accept-licence"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class CommandLineSummaryTest : public CCommandLineFixture {};

// A successful installation ends with one line on standard output: the
// entries and bytes that --list counts, the target and the time. --quiet
// leaves it out, and so does --check --quiet its own line.
TEST_F(CommandLineSummaryTest, CountsWhatWasInstalledAsListCountsIt) {
    Pack(EArchive::Plain);
    ASSERT_EQ(Run({"--list"}), 0) << m_strErr;
    // The listing's last line: the total bytes and the number of entries.
    std::istringstream totals(m_strOut.substr(m_strOut.rfind("----\n") + 5));
    std::string strBytes;
    std::string strEntries;
    totals >> strBytes >> strEntries;

    ASSERT_EQ(Run({"--unattended", "--target", "@T", "--accept-licence"}), 0) << m_strErr;
    EXPECT_THAT(m_strOut, ::testing::MatchesRegex("Installed " + strEntries + " entries \\(" + strBytes +
                                                  " bytes\\) into " + Target().string() +
                                                  " in [0-9]+\\.[0-9][0-9] s\\.\n"));
    EXPECT_THAT(m_strErr, IsEmpty());

    fs::remove_all(Target());
    ASSERT_EQ(Run({"--unattended", "--target", "@T", "--accept-licence", "--quiet"}), 0) << m_strErr;
    EXPECT_THAT(m_strOut, IsEmpty());
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));

    ASSERT_EQ(Run({"--check", "--quiet"}), 0) << m_strErr;
    EXPECT_THAT(m_strOut, IsEmpty());
}

// Existing files that were kept are counted in the summary.
TEST_F(CommandLineSummaryTest, CountsTheExistingFilesThatWereKept) {
    Pack(EArchive::Plain);
    WriteFile(Target() / "readme.txt", "an older readme\n");
    ASSERT_EQ(Run(With(kInstall, {"--overwrite", "skip"})), 0) << m_strErr;
    EXPECT_THAT(m_strOut, HasSubstr("; 1 existing file kept.\n"));
}

struct CTerminalCase {
    const char* m_pszName;
    std::vector<std::string> m_more;
    bool m_bProgress;
    bool m_bSummary;
};

void PrintTo(const CTerminalCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

class CommandLineTerminalTest : public CCommandLineFixture, public ::testing::WithParamInterface<CTerminalCase> {};

// On a terminal the progress is drawn in place (a CR and an erase to the
// end of the line before every state), unless it is turned off.
TEST_P(CommandLineTerminalTest, ProgressIsDrawnUnlessTurnedOff) {
    Pack(EArchive::Plain);
    std::vector<std::string> argv{Archive().string(), "--target", Target().string(), "--accept-licence"};
    argv.insert(argv.end(), GetParam().m_more.begin(), GetParam().m_more.end());
    CChildProcess child(argv, ConsoleEnvironment(m_root.string()), true);
    EXPECT_EQ(child.Wait(), 0) << child.GetOutput();
    const std::string& strOut = child.GetOutput();
    EXPECT_EQ(strOut.find("\r\x1b[K") != std::string::npos, GetParam().m_bProgress) << strOut;
    EXPECT_EQ(strOut.find("Installed ") != std::string::npos, GetParam().m_bSummary) << strOut;
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTerminalTest,
                         ::testing::Values(CTerminalCase{"Default", {}, true, true},
                                           CTerminalCase{"NoProgress", {"--no-progress"}, false, true},
                                           CTerminalCase{"Quiet", {"--quiet"}, false, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

// A file that cannot be removed with nobody to ask whether to retry stops
// the run with that file and the reason, never with "You have aborted":
// nobody did.
TEST_F(CommandLineTest, AFileThatCannotBeReplacedStopsWithoutAnAbortMessage) {
    Pack(EArchive::Plain);
    WriteFile(Target() / "readme.txt" / "kept.txt", "a folder where a file goes");

    EXPECT_EQ(Run(With(kInstall, {"--overwrite", "all"})), ExitFailed) << m_strErr;

    EXPECT_THAT(m_strErr, HasSubstr("Could not overwrite existing file 'readme.txt'."));
    EXPECT_THAT(m_strErr, HasSubstr("nobody to ask whether to retry"));
    EXPECT_EQ(m_strErr.find("aborted"), std::string::npos) << m_strErr;
    EXPECT_EQ(ReadFile(Target() / "readme.txt" / "kept.txt"), "a folder where a file goes");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CCommandLineCase{"ListShowsSizeDateModeAndName", EArchive::Plain, false, {"--list"}, ExitDone, "",
                         "Length  Date       Time   Mode        Name", ETree::Untouched},
        CCommandLineCase{"ListOfProtectedArchiveNeedsThePassword", EArchive::Protected, false, {"--list"}, ExitUsage,
                         "--password-file", "", ETree::Untouched},
        CCommandLineCase{"ListWithPassword", EArchive::Protected, false, {"--list", "--password-file", "@P"},
                         ExitDone, "", "-rw-", ETree::Untouched},
        CCommandLineCase{"CheckSoundArchive", EArchive::Plain, false, {"--check"}, ExitDone, "", "all sound",
                         ETree::Untouched},
        CCommandLineCase{"CheckNamesTheDamagedEntry", EArchive::DamagedWithoutDigest, false, {"--check"}, ExitDamaged,
                         "damaged entry 'noise.bin'", "", ETree::Untouched},
        CCommandLineCase{"ShowLicence", EArchive::Plain, false, {"--show-licence"}, ExitDone, "", "Terms of use.",
                         ETree::Untouched},
        CCommandLineCase{"UnattendedInstall", EArchive::Protected, false, With(kInstall, {"--password-file", "@P"}),
                         ExitDone, "", "Installed ", ETree::Installed},
        CCommandLineCase{"AcceptLicenseAlias", EArchive::Plain, false,
                         {"--unattended", "--target", "@T", "--accept-license"}, ExitDone, "", "Installed ",
                         ETree::Installed},
        CCommandLineCase{"ShowLicenseAlias", EArchive::Plain, false, {"--show-license"}, ExitDone, "",
                         "Terms of use.", ETree::Untouched},
        // A shell leaves "~" after "=" as it is; the program expands it.
        CCommandLineCase{"TildeTargetIsTheHomeDirectory", EArchive::Plain, false,
                         {"--unattended", "--target=~/out", "--accept-licence"}, ExitDone, "", "Installed ",
                         ETree::Installed},
        CCommandLineCase{"TildeOfAnUnknownUserIsRefused", EArchive::Plain, false,
                         {"--unattended", "--target=~no-such-user-here/out", "--accept-licence"}, ExitUsage,
                         "The target directory path must not be relative.", "", ETree::Untouched},
        CCommandLineCase{"LicenceNotAccepted", EArchive::Plain, false, {"--unattended", "--target", "@T"}, ExitUsage,
                         "--show-licence' and accept it with --accept-licence", "", ETree::Untouched},
        CCommandLineCase{"WrongPasswordFile", EArchive::Protected, false, With(kInstall, {"--password-file", "@W"}),
                         ExitUsage, "Wrong password.", "", ETree::Untouched},
        CCommandLineCase{"LegacyFormatStillInstalls", EArchive::LegacyProtected, false,
                         With(kInstall, {"--password-file", "@P"}), ExitDone, "", "", ETree::Installed},
        CCommandLineCase{"LegacyFormatWrongPassword", EArchive::LegacyProtected, false,
                         With(kInstall, {"--password-file", "@W"}), ExitUsage, "Wrong password.", "", ETree::Untouched},
        CCommandLineCase{"TamperedPayloadRefusedByItsAuthentication", EArchive::TamperedProtected, false,
                         With(kInstall, {"--password-file", "@P"}), ExitUsage, "Wrong password.", "", ETree::Untouched},
        CCommandLineCase{"MissingPasswordFile", EArchive::Protected, false,
                         With(kInstall, {"--password-file", "/nonexistent/pw"}), ExitUsage,
                         "cannot read the password", "", ETree::Untouched},
        // Read up to the line limit at most, and only from what can hold a
        // line: a device of endless zeros or a directory is refused unread.
        CCommandLineCase{"PasswordLineTooLong", EArchive::Protected, false, With(kInstall, {"--password-file", "@L"}),
                         ExitUsage, "long.txt: the first line is longer than 4095 bytes", "", ETree::Untouched},
        CCommandLineCase{"PasswordFromADevice", EArchive::Protected, false,
                         With(kInstall, {"--password-file", "/dev/zero"}), ExitUsage,
                         "/dev/zero: not a regular file, a terminal or a pipe", "", ETree::Untouched},
        CCommandLineCase{"PasswordFromAFolder", EArchive::Protected, false,
                         With(kInstall, {"--password-file", "@R"}), ExitUsage,
                         ": not a regular file, a terminal or a pipe", "", ETree::Untouched},
        CCommandLineCase{"FixedTargetRefusesAnother", EArchive::Forced, false, kInstall, ExitUsage,
                         "installs into", "", ETree::Untouched},
        CCommandLineCase{"RelativeTargetRefused", EArchive::Plain, false,
                         {"--target", "relative/dir", "--accept-licence"}, ExitUsage,
                         "The target directory path must not be relative.", "", ETree::Untouched},
        CCommandLineCase{"DamagedArchiveInstall", EArchive::DamagedWithoutDigest, false, kInstall, ExitDamaged,
                         "Error extracting the archive.", "", ETree::StoppedBeforeReadme},
        CCommandLineCase{"OverwriteNeverByDefaultStops", EArchive::Plain, true, kInstall, ExitFailed,
                         "The destination file 'readme.txt' already exists.", "", ETree::StoppedBeforeReadme},
        CCommandLineCase{"OverwriteAskWithoutTerminalStops", EArchive::Plain, true,
                         {"--target", "@T", "--accept-licence", "--overwrite", "ask"}, ExitFailed,
                         "existing files are not replaced", "", ETree::StoppedBeforeReadme},
        CCommandLineCase{"OverwriteSkipKeepsTheOldFile", EArchive::Plain, true,
                         With(kInstall, {"--overwrite", "skip"}), ExitDone, "", "", ETree::KeptOld},
        CCommandLineCase{"OverwriteAllReplacesIt", EArchive::Plain, true, With(kInstall, {"--overwrite=all"}),
                         ExitDone, "", "", ETree::ReplacedOld},
        CCommandLineCase{"BadOverwriteValue", EArchive::Plain, false, With(kInstall, {"--overwrite", "sometimes"}),
                         ExitUsage, "takes ask, all, skip or never", "", ETree::Untouched},
        CCommandLineCase{"UnattendedCannotAsk", EArchive::Plain, false, With(kInstall, {"--overwrite", "ask"}),
                         ExitUsage, "--unattended asks none", "", ETree::Untouched},
        CCommandLineCase{"UnknownOption", EArchive::Plain, false, With(kInstall, {"--password", kPassword}),
                         ExitUsage, "unknown option '--password'; did you mean '--password-file'?", "",
                         ETree::Untouched},
        CCommandLineCase{"MisspeltOptionIsNamed", EArchive::Plain, false, With(kInstall, {"--overwite", "all"}),
                         ExitUsage, "unknown option '--overwite'; did you mean '--overwrite'?", "", ETree::Untouched},
        CCommandLineCase{"SingleDashLongOptionIsNamed", EArchive::Plain, false, {"-help"}, ExitUsage,
                         "unknown option '-help'; did you mean '--help'?", "", ETree::Untouched},
        CCommandLineCase{"FarOptionGetsNoGuess", EArchive::Plain, false, With(kInstall, {"--verbose"}), ExitUsage,
                         "unknown option '--verbose'\nTry ", "", ETree::Untouched},
        CCommandLineCase{"UnknownShortOption", EArchive::Plain, false, {"-x"}, ExitUsage,
                         "unknown option '-x'\nTry ", "", ETree::Untouched},
        CCommandLineCase{"MissingValue", EArchive::Plain, false, {"--accept-licence", "--target"}, ExitUsage,
                         "option '--target' needs a value", "", ETree::Untouched},
        CCommandLineCase{"ActionsDoNotMix", EArchive::Plain, false, {"--list", "--target", "@T"}, ExitUsage,
                         "--target cannot be used with --list", "", ETree::Untouched},
        CCommandLineCase{"Help", EArchive::Plain, false, {"--help"}, ExitDone, "", "--password-file FILE",
                         ETree::Untouched},
        CCommandLineCase{"ShortHelp", EArchive::Plain, false, {"-h"}, ExitDone, "", "  -h, --help",
                         ETree::Untouched},
        CCommandLineCase{"QuietGoesWithCheckOnly", EArchive::Plain, false, {"--list", "--quiet"}, ExitUsage,
                         "--quiet cannot be used with --list", "", ETree::Untouched},
        CCommandLineCase{"NoCommandLineRunsTheWizard", EArchive::NoCommandLine, false, kInstall, ExitCancelled, "",
                         "== Demo Setup ==", ETree::Untouched}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

// One byte flipped anywhere in the stored payload of a plain or a protected
// archive: every action that reads the payload refuses it before reading
// anything out of it, with exit status 1, and nothing is written.
enum class EDamage { FirstEntry, Middle, CentralDirectory, LastByte };

struct CDamageCase {
    const char* m_pszName;
    EDamage m_where;
};

class CommandLineDamageTest : public CCommandLineFixture, public ::testing::WithParamInterface<CDamageCase> {};

// The ARCHIVE block's place in the archive file.
std::span<const std::uint8_t> PayloadOf(const std::string& strFile) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(strFile.data()), strFile.size());
    return CResourceContainer(bytes).Find("ARCHIVE");
}

TEST_P(CommandLineDamageTest, PayloadWithOneFlippedByteIsRefusedAndNothingIsWritten) {
    // Where the byte goes, from the plain payload's ZIP structure; the
    // protected payload keeps its layout block for block.
    Pack(EArchive::Plain);
    const std::string strPlain = ReadFile(Archive());
    const std::span<const std::uint8_t> zip = PayloadOf(strPlain);
    ASSERT_GT(zip.size(), 22u);
    const std::size_t nEnd = zip.size() - 22;
    const std::size_t nDirectory = std::size_t{zip[nEnd + 16]} | std::size_t{zip[nEnd + 17]} << 8 |
                                   std::size_t{zip[nEnd + 18]} << 16 | std::size_t{zip[nEnd + 19]} << 24;
    std::size_t nOffset = 0;
    switch (GetParam().m_where) {
    case EDamage::FirstEntry:
        nOffset = std::size_t{30} + (std::size_t{zip[26]} | std::size_t{zip[27]} << 8) + 2;
        break;
    case EDamage::Middle:
        nOffset = zip.size() / 2;
        break;
    case EDamage::CentralDirectory:
        nOffset = nDirectory + 20;
        break;
    case EDamage::LastByte:
        nOffset = zip.size() - 1;
        break;
    }

    for (const EArchive archive : {EArchive::Plain, EArchive::Protected}) {
        SCOPED_TRACE(archive == EArchive::Plain ? "plain" : "protected");
        Pack(archive);
        std::string strBytes = ReadFile(Archive());
        const std::span<const std::uint8_t> payload = PayloadOf(strBytes);
        ASSERT_GE(payload.size(), zip.size());
        const std::size_t nAt = static_cast<std::size_t>(payload.data() - reinterpret_cast<const std::uint8_t*>(strBytes.data()));
        strBytes[nAt + (GetParam().m_where == EDamage::LastByte ? payload.size() - 1 : nOffset)] ^= 0x20;
        WriteFile(Archive(), strBytes);
        fs::permissions(Archive(), fs::perms::owner_all);

        for (const std::vector<std::string>& args :
             {With(kInstall, {"--password-file", "@P"}), std::vector<std::string>{"--check", "--password-file", "@P"},
              std::vector<std::string>{"--list", "--password-file", "@P"}}) {
            SCOPED_TRACE(args.front());
            EXPECT_EQ(Run(args), ExitDamaged) << m_strErr;
            EXPECT_THAT(m_strErr, HasSubstr("the archive is damaged: its payload does not match"));
            EXPECT_THAT(m_strOut, IsEmpty());
            EXPECT_FALSE(fs::exists(Target()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineDamageTest,
                         ::testing::Values(CDamageCase{"FirstEntry", EDamage::FirstEntry},
                                           CDamageCase{"Middle", EDamage::Middle},
                                           CDamageCase{"CentralDirectory", EDamage::CentralDirectory},
                                           CDamageCase{"LastByte", EDamage::LastByte}),
                         [](const ::testing::TestParamInfo<CDamageCase>& caseInfo) { return std::string(caseInfo.param.m_pszName); });

} // namespace
