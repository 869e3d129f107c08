// What the user sees of a run: a status line only on a terminal, one summary
// line at the end unless --quiet, every entry with --verbose.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

class PackReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSourceTree(m_source);
        WriteFile(m_stub, kStubBytes);
    }

    // The options come first, then stub, output and source, so each test lists only what differs.
    std::vector<std::string> Arguments(std::vector<std::string> options) const {
        options.insert(options.end(), {"--stub", m_stub, "-o", m_output, m_source});
        return options;
    }

    CScratchFolder m_scratch;
    std::string m_source = m_scratch / "source";
    std::string m_stub = m_scratch / "stub";
    std::string m_output = m_scratch / "setup.run";
};

// Splits on '\n' without adding an empty last line: "a\nb\n" gives {"a", "b"}, "a\n\nb" gives
// {"a", "", "b"}, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The tree of MakeSourceTree: what the summary must count.
constexpr const char* kCounts = "5 files, 4 folders, 1 link";

TEST_F(PackReportTest, WithoutATerminalOnlyTheSummaryLineOrNothingWhenQuiet) {
    struct CCase {
        const char* m_szName;
        std::vector<std::string> m_options;
        std::size_t m_nLines;  // on standard output
        const char* m_szSummary;
    };
    const CCase cases[] = {
        {"default", {}, 1, "not encrypted"},
        {"password", {"--password-file", "-"}, 1, "encrypted (AES-256, authenticated)"},
        {"quiet", {"--quiet"}, 0, nullptr},
        {"quiet, short", {"-q"}, 0, nullptr},
    };
    for (const CCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_szName);
        // Every case gets a password on standard input, but only the case with "--password-file -"
        // reads it.
        const CRunResult result = RunSfxpack(Arguments(testCase.m_options), "A-long-enough-passw0rd\n");
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        // Without a terminal there is no status line, and a password this long draws no warning,
        // so stderr stays empty.
        EXPECT_EQ(result.m_strStderr, "");
        const std::vector<std::string> lines = Lines(result.m_strStdout);
        ASSERT_EQ(lines.size(), testCase.m_nLines) << result.m_strStdout;
        if (testCase.m_szSummary != nullptr) {
            // The summary opens with the output path and a colon, then holds the counts, the
            // protection and the archive size.
            EXPECT_TRUE(lines[0].starts_with(m_output + ": ")) << lines[0];
            EXPECT_NE(lines[0].find(kCounts), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(testCase.m_szSummary), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("archive "), std::string::npos) << lines[0];
        }
    }
}

TEST_F(PackReportTest, VerboseListsEveryEntryInArchiveOrderThenTheSummary) {
    // The long and the short spelling must behave the same.
    for (const char* option : {"--verbose", "-v"}) {
        SCOPED_TRACE(option);
        const CRunResult result = RunSfxpack(Arguments({option}));
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        std::vector<std::string> expected;
        for (const CListedEntry& entry : ExpectedSourceEntries()) {
            expected.push_back(entry.m_strName);
        }
        std::vector<std::string> lines = Lines(result.m_strStdout);
        // One line per archive entry, in ExpectedSourceEntries order, plus the summary line.
        ASSERT_EQ(lines.size(), expected.size() + 1) << result.m_strStdout;
        EXPECT_NE(lines.back().find(kCounts), std::string::npos);
        lines.pop_back();
        EXPECT_EQ(lines, expected);
    }
    // --quiet and --verbose together are refused with exit status 2.
    EXPECT_EQ(RunSfxpack(Arguments({"--quiet", "--verbose"})).m_nExitStatus, 2);
}

TEST_F(PackReportTest, OnATerminalAStatusLineIsRedrawnInPlaceAndWipedBeforeTheSummary) {
    // Runs the program on a pseudo-terminal, and gives no result when none can be opened.
    const std::optional<CRunResult> run = RunProgramOnTerminal(SFXPACK_PROGRAM, Arguments({}));
    if (!run) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    const CRunResult& result = *run;
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStdout;
    const std::string& shown = result.m_strStdout;
    // The status line starts with a carriage return, so each update overwrites the one before.
    const std::size_t status = shown.find("\rsfxpack: ");
    ASSERT_NE(status, std::string::npos) << shown;
    EXPECT_NE(shown.find(" entries, ", status), std::string::npos) << shown;
    // The last carriage return followed by ESC [ K clears the line before the summary; the
    // sequence is 4 bytes long, hence wipe + 4.
    const std::size_t wipe = shown.rfind("\r\x1b[K");
    ASSERT_NE(wipe, std::string::npos) << shown;
    const std::string after = shown.substr(wipe + 4);
    EXPECT_TRUE(after.starts_with(m_output + ": ")) << after;
    EXPECT_NE(after.find(kCounts), std::string::npos) << after;
    // The summary's newline is the only one, so every status update came through carriage returns
    // alone.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << "the status line never scrolls";
}

}  // namespace
