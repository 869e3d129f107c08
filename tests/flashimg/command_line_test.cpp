// The program's command line as a user meets it: help and version on
// standard output with status 0, usage errors with status 2, the console
// lines on standard output as they always were, and every error and warning
// on standard error as well, once.

#include "command_line.hpp"
#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kBanner = "\nDynamic Flash File System Generator, Revision 2.0\n\tWritten by Halvenor\n";
const std::string kUsage = "\nCorrect format:  <input filename> <output filename>\n\n"
                           "Where input filename = file containing list of filenames\n\n"
                           "Where output filename = generated filename\n";

struct CUsageCase
{
    const char* m_pszLabel;
    std::string m_strArguments;
    int m_nExitStatus;
    std::string m_strConsole; // the whole of standard output
    std::string m_strErrors;  // the whole of standard error
};

void PrintTo(const CUsageCase& usageCase, std::ostream* out)
{
    *out << usageCase.m_pszLabel;
}

class CommandLine : public testing::TestWithParam<CUsageCase>
{
};

TEST_P(CommandLine, AnswersOnTheRightStreamWithItsStatus)
{
    const CUsageCase& usage = GetParam();
    CScratchDir dir;
    const CProgramResult result = run_program(dir, usage.m_strArguments, "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, usage.m_nExitStatus);
    EXPECT_EQ(result.m_strConsole, usage.m_strConsole);
    EXPECT_EQ(result.m_strErrors, usage.m_strErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CUsageCase{"Help", "--help", 0, g_pszHelpText, ""},
        CUsageCase{"ShortHelp", "-h", 0, g_pszHelpText, ""},
        CUsageCase{"HelpAmongOptions", "--types t --help a b c", 0, g_pszHelpText, ""},
        CUsageCase{"Version", "--version", 0,
                   "flashimg " FLASHIMG_EXPECTED_VERSION " (Dynamic Flash File System Generator, Revision 2.0)\n", ""},
        CUsageCase{"NoArguments", "", 2, kBanner + kUsage,
                   "flashimg: expected a list file and an image file, or --dir, a folder and an image file; see "
                   "flashimg --help\n"},
        CUsageCase{"UnknownOption", "--bogus a b", 2, kBanner + kUsage,
                   "flashimg: --bogus: unknown option; see flashimg --help\n"},
        CUsageCase{"DirValueMissing", "--dir", 2, kBanner + kUsage,
                   "flashimg: --dir: option needs a value; see flashimg --help\n"},
        CUsageCase{"DirGivenTwice", "--dir a --dir b out.img", 2, kBanner + kUsage,
                   "flashimg: --dir: option given twice; see flashimg --help\n"},
        CUsageCase{"DirWithListAndImage", "--dir site files.lst out.img", 2, kBanner + kUsage,
                   "flashimg: expected a list file and an image file, or --dir, a folder and an image file; see "
                   "flashimg --help\n"},
        // The spelling of the error on standard output is the original
        // tool's; standard error has the same line behind the name.
        CUsageCase{"ListMissing", "missing.lst out.img", 1,
                   kBanner + "Cannot open input file: missing.lst: No such file or directory\n",
                   "flashimg: Cannot open input file: missing.lst: No such file or directory\n"}));

TEST(CommandLine, DashDashEndsTheOptionsSoThatAListMayStartWithADash)
{
    CScratchDir dir;
    dir.write("-files.lst", "page.txt\n");
    dir.write("page.txt", "text");
    const CProgramResult result = run_program(dir, "-- -files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole << result.m_strErrors;
    EXPECT_EQ(image_names(dir.read("out.img")), std::vector<std::string>{"page.txt"});
}

TEST(Console, EndsWithALineFeedAndKeepsStandardErrorEmptyOnSuccess)
{
    CScratchDir dir;
    dir.write("files.lst", "page.txt\n");
    dir.write("page.txt", "text");
    const CProgramResult result = run_program(dir, "files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 0);
    EXPECT_EQ(result.m_strConsole, kBanner +
                                       "\nreading file: page.txt file size = 4"
                                       "\nheader size = " +
                                       std::to_string(expected_header("text/plain", 4).size()) +
                                       "\nfilename header length = 0xc"
                                       "\ncopying file: page_txt.htp to output\n");
    EXPECT_EQ(result.m_strErrors, "");
}

// Where standard error goes where standard output goes, a message is not
// printed twice.
TEST(Console, PrintsAnErrorOnceWhenStandardErrorIsStandardOutput)
{
    CScratchDir dir;
    dir.write("files.lst", "missing.txt\n");
    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_EQ(result.m_strConsole, kBanner +
                                       "\nCannot open file: missing.txt: No such file or directory\n"
                                       "\n\nNo filenames found in input file\n");
}

TEST(ListFile, WarnsOfEverySkippedLineThatHoldsAName)
{
    CScratchDir dir;
    // Line 1 is a name too short to be taken (two characters and LF), line
    // 3 starts with a space, line 6 is the last line without a line end,
    // three characters long; comments, empty and blank lines pass silently.
    dir.write("files.lst", "ab\npage.txt\n page.txt\n* a comment\n\n \t\nc.d");
    dir.write("page.txt", "text");
    const CProgramResult result = run_program(dir, "files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 0);
    EXPECT_EQ(result.m_strErrors,
              "flashimg: warning: line 1 skipped: a name needs more than 3 characters with its line end: ab\n"
              "flashimg: warning: line 3 skipped: it starts with a space, which makes it a comment:  page.txt\n"
              "flashimg: warning: line 7 skipped: a name needs more than 3 characters with its line end: c.d\n");
    EXPECT_NE(result.m_strConsole.find("\nwarning: line 3 skipped: it starts with a space"), std::string::npos)
        << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")), std::vector<std::string>{"page.txt"});
}
} // namespace
