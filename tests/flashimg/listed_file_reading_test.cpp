// How listed files are read: only regular files, never more than their size
// when they were opened, and every failure named with the system's reason;
// a response file exists only complete, with the length of its own body.

#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// A file that is not read is reported and left out; the other file still
// enters the image, and the run fails.
struct CLeftOutCase
{
    const char* m_pszLabel;
    std::function<void(const CScratchDir&)> m_makeListedFile; // as "other.txt"
    std::string m_strMessage;
};

void PrintTo(const CLeftOutCase& leftOutCase, std::ostream* out)
{
    *out << leftOutCase.m_pszLabel;
}

class LeftOutFile : public testing::TestWithParam<CLeftOutCase>
{
};

TEST_P(LeftOutFile, IsReportedWithItsReasonAndGetsNoResponseFile)
{
    CScratchDir dir;
    dir.write("files.lst", "other.txt\na.txt\n");
    dir.write("a.txt", "text");
    GetParam().m_makeListedFile(dir);

    // A FIFO or a device must neither make the run wait nor run forever.
    const CProgramResult result = run_program(dir, "files.lst out.img", "timeout 20");
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find(GetParam().m_strMessage), std::string::npos) << result.m_strConsole;
    EXPECT_FALSE(dir.exists("other_txt.htp"));
    EXPECT_EQ(image_names(dir.read("out.img")), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(dir.read("a_txt.htp"), expected_header("text/plain", 4) + "text");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOutFile,
    testing::Values(
        CLeftOutCase{"Missing", [](const CScratchDir&) {}, "\nCannot open file: other.txt: No such file or directory\n"},
        CLeftOutCase{"InAMissingDirectory", [](const CScratchDir& dir) { dir.write("files.lst", "no/other.txt\na.txt\n"); },
                     "\nCannot open file: no/other.txt: No such file or directory\n"},
        CLeftOutCase{"Fifo",
                     [](const CScratchDir& dir) { ASSERT_EQ(mkfifo((dir.path() / "other.txt").c_str(), 0644), 0); },
                     "\nCannot read file: other.txt: not a regular file\n"},
        CLeftOutCase{"LinkToDevZero",
                     [](const CScratchDir& dir) { fs::create_symlink("/dev/zero", dir.path() / "other.txt"); },
                     "\nCannot read file: other.txt: not a regular file\n"},
        CLeftOutCase{"Directory", [](const CScratchDir& dir) { fs::create_directory(dir.path() / "other.txt"); },
                     "\nCannot read file: other.txt: Is a directory\n"}));

// A listed file that does not hold the size it had when it was opened stops
// the run; neither its response file nor an image stays behind, and no more
// than the recorded size plus one byte is read. A file in /proc is the case
// that a test can make: it states a size of 0 but has content.
TEST(ChangedFile, FileLongerThanItsStatedSizeStopsTheRun)
{
    CScratchDir dir;
    dir.write("files.lst", "a.txt\nversion.txt\n");
    dir.write("a.txt", "text");
    fs::create_symlink("/proc/version", dir.path() / "version.txt");

    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find("\nFile version.txt changed: it grew beyond its 0 bytes while it was read\n"),
              std::string::npos)
        << result.m_strConsole;
    EXPECT_FALSE(dir.exists("version_txt.htp"));
    EXPECT_EQ(dir.read("out.img"), "");
}

// A write that fails is reported as what it is, with the system's reason,
// never as a changed file; the response file of an earlier run stays as it
// was, and no half-written file is left. The file size limit stands in for a
// full disk: 1024 bytes (2048 where the shell counts in KiB).
TEST(ResponseFileWrite, FailureIsReportedAndLeavesNoBrokenResponseFile)
{
    CScratchDir dir;
    dir.write("files.lst", "a.txt\nbig.bin\n");
    dir.write("a.txt", "text");
    dir.write("big.bin", std::string(5000, 'b'));
    const std::string strEarlier = expected_header("text/html", 3) + "old";
    dir.write("big_bin.htp", strEarlier);

    const CProgramResult result = run_program(dir, "files.lst out.img", "trap '' XFSZ; ulimit -f 2;");
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find("\nCannot write response file big_bin.htp: File too large\n"), std::string::npos)
        << result.m_strConsole;
    EXPECT_EQ(result.m_strConsole.find("changed"), std::string::npos) << result.m_strConsole;
    EXPECT_EQ(dir.read("big_bin.htp"), strEarlier);
    EXPECT_EQ(dir.read("out.img"), "");
    for (const auto& [strName, strContent] : dir.snapshot())
        EXPECT_EQ(strName.find(".part"), std::string::npos) << strName;
}
} // namespace
