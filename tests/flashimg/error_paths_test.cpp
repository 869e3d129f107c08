#include "file_table.hpp"
#include "flashimg_test_support.hpp"
#include "image_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
enum class EImageState
{
    NotCreated,
    Untouched, // the image that was there before the run is still there
    Empty,
    NotChecked, // the image is a device
};

struct CErrorCase
{
    const char* m_pszLabel;
    std::function<void(const CScratchDir&)> m_setUp;
    std::string m_strArguments;
    std::string m_strMessage;
    EImageState m_image;
    int m_nExitStatus;
    std::string m_strPrefix;
};

void PrintTo(const CErrorCase& errorCase, std::ostream* out)
{
    *out << errorCase.m_pszLabel;
}

const std::string kOldImage = "image of an earlier run";

void write_numbered_files(const CScratchDir& dir, int nFiles)
{
    std::string strList;
    for (int i = 0; i < nFiles; ++i)
    {
        const std::string strName = "f" + std::to_string(i) + ".txt";
        dir.write(strName, strName);
        strList += strName + "\n";
    }
    dir.write("files.lst", strList);
}

class ErrorPath : public testing::TestWithParam<CErrorCase>
{
};

TEST_P(ErrorPath, ReportsFailsAndLeavesNoBrokenImage)
{
    const CErrorCase& error = GetParam();
    CScratchDir dir;
    dir.write("out.img", kOldImage);
    dir.write("a.txt", "some text");
    error.m_setUp(dir);

    const CProgramResult result = run_program(dir, error.m_strArguments, error.m_strPrefix);
    EXPECT_EQ(result.m_nExitStatus, error.m_nExitStatus);
    EXPECT_NE(result.m_strConsole.find(error.m_strMessage), std::string::npos) << result.m_strConsole;
    switch (error.m_image)
    {
    case EImageState::NotCreated:
        EXPECT_FALSE(dir.exists("nodir"));
        break;
    case EImageState::Untouched:
        EXPECT_EQ(dir.read("out.img"), kOldImage);
        break;
    case EImageState::Empty:
        EXPECT_TRUE(dir.exists("out.img"));
        EXPECT_EQ(dir.read("out.img"), "");
        break;
    case EImageState::NotChecked:
        break;
    }
}

const std::string kUsage = "\nCorrect format:  <input filename> <output filename>\n\n"
                           "Where input filename = file containing list of filenames\n\n"
                           "Where output filename = generated filename\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorPath,
    testing::Values(
        CErrorCase{"NoArguments", [](const CScratchDir&) {}, "", kUsage, EImageState::Untouched, 2, ""},
        CErrorCase{"ThreeArguments", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst out.img extra", kUsage, EImageState::Untouched, 2, ""},
        CErrorCase{"ListMissing", [](const CScratchDir&) {}, "missing.lst out.img",
                   "Cannot open input file: missing.lst\n", EImageState::Untouched, 1, ""},
        CErrorCase{"ImageNotCreatable", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst nodir/out.img", "Cannot open output file: nodir/out.img\n", EImageState::NotCreated, 1,
                   ""},
        CErrorCase{"ResponseFileNotCreatable",
                   [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\nnodir/page.html\n"); },
                   "files.lst out.img", "Cannot open output file: nodir/page_html.htp\n", EImageState::Empty, 1, ""},
        CErrorCase{"NoFileListed", [](const CScratchDir& dir) { dir.write("files.lst", "* only a comment\nab\n"); },
                   "files.lst out.img", "\n\nNo filenames found in input file", EImageState::Empty, 1, ""},
        CErrorCase{"NoListedFileReadable", [](const CScratchDir& dir) { dir.write("files.lst", "missing.txt\n"); },
                   "files.lst out.img", "\n\nNo filenames found in input file", EImageState::Empty, 1, ""},
        CErrorCase{"MoreThan64ReadableFiles", [](const CScratchDir& dir) { write_numbered_files(dir, 65); },
                   "files.lst out.img", "Too many files in input file: line 65", EImageState::Empty, 1, ""},
        CErrorCase{"NameLongerThan250Characters",
                   [](const CScratchDir& dir) {
                       dir.write("files.lst", "a.txt\n* comment\n" + std::string(247, 'n') + ".txt\n");
                   },
                   "files.lst out.img", "Filename too long in line 3 of input file", EImageState::Empty, 1, ""},
        CErrorCase{"ListUnreadable", [](const CScratchDir& dir) { std::filesystem::create_directory(dir.path() / "d"); },
                   "d out.img", "Cannot read input file", EImageState::Empty, 1, ""},
        // a.txt and a_txt share the response file a_txt.htp, so the first
        // one's response no longer has its recorded length when it is copied.
        CErrorCase{"ResponseFileChangedBeforeCopy",
                   [](const CScratchDir& dir) {
                       dir.write("a_txt", "a longer text without an extension");
                       dir.write("files.lst", "a.txt\na_txt\n");
                   },
                   "files.lst out.img", "File a_txt.htp changed", EImageState::Empty, 1, ""},
        // A file size limit of 1024 bytes (2048 where the shell counts in
        // KiB) lets the response files and the console through but not the image.
        CErrorCase{"ImageWriteFails",
                   [](const CScratchDir& dir) {
                       std::string strList;
                       for (const char* pszName : {"b1.txt", "b2.txt", "b3.txt", "b4.txt", "b5.txt"})
                       {
                           dir.write(pszName, std::string(600, 'b'));
                           strList += pszName + std::string("\n");
                       }
                       dir.write("files.lst", strList);
                   },
                   "files.lst out.img", "Cannot write output file: out.img\n", EImageState::Empty, 1,
                   "trap '' XFSZ; ulimit -f 2;"},
        CErrorCase{"ImageOnFullDevice", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst /dev/full", "Cannot write output file: /dev/full\n", EImageState::NotChecked, 1, ""}));

// The table holds 64 files and a name may have 250 characters; both limits
// themselves must still work.
TEST(ListLimits, AcceptsSixtyFourFilesAndNamesOf250Characters)
{
    CScratchDir dir;
    write_numbered_files(dir, 63);
    const std::string strLongName = std::string(246, 'n') + ".txt";
    dir.write(strLongName, "long");
    dir.write("files.lst", dir.read("files.lst") + strLongName + "\n");

    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    const std::vector<std::string> names = image_names(dir.read("out.img"));
    ASSERT_EQ(names.size(), 64u) << result.m_strConsole;
    EXPECT_EQ(names.front(), "f0.txt");
    EXPECT_EQ(names.back(), strLongName);
}

// A directory opens like a file but cannot be read: it is left out like any
// unreadable file, and does not count against the 64 that fit.
TEST(ListLimits, DirectoryAfterSixtyFourFilesIsLeftOutNotCountedAsTooMany)
{
    CScratchDir dir;
    write_numbered_files(dir, 64);
    std::filesystem::create_directory(dir.path() / "d.txt");
    dir.write("files.lst", dir.read("files.lst") + "d.txt\n");

    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find("Cannot read file: d.txt"), std::string::npos) << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")).size(), 64u) << result.m_strConsole;
}

// The list is only read, so a write-protected one must do. Root ignores file
// modes, so as root the list is made read-only by a read-only bind mount.
TEST(ListFile, WriteProtectedListIsRead)
{
    CScratchDir dir;
    dir.write("files.lst", "a.txt\n");
    dir.write("a.txt", "text");
    std::string strPrefix;
    if (geteuid() == 0)
    {
        if (std::system("unshare -m true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without mount namespaces: cannot write-protect the list";
        strPrefix = "unshare -m sh -c 'mount --bind files.lst files.lst && "
                    "mount -o remount,bind,ro files.lst && exec \"$0\" \"$@\"'";
    }
    else
        std::filesystem::permissions(dir.path() / "files.lst", std::filesystem::perms::owner_read);

    const CProgramResult result = run_program(dir, "files.lst out.img", strPrefix);
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")), std::vector<std::string>{"a.txt"});
}

TEST(ImageWriter, FailsWhenAResponseFileCannotBeReopened)
{
    static CFileTable table; // as large as a run's table, so not on the stack
    table.clear();
    table.add("gone.txt", "/nonexistent/gone_txt.htp", 170, {'t', 'e', 'x', 't'});
    std::FILE* image = std::tmpfile();
    std::FILE* console = std::tmpfile();
    ASSERT_TRUE(image != nullptr && console != nullptr);

    EXPECT_FALSE(write_image(table, image, "out.img", console));
    std::rewind(console);
    std::array<char, 512> achConsole{};
    const std::size_t nConsole = std::fread(achConsole.data(), 1, achConsole.size() - 1, console);
    EXPECT_NE(std::string(achConsole.data(), nConsole).find("\nCannot reopen file: /nonexistent/gone_txt.htp\n"),
              std::string::npos);
    std::fclose(image);
    std::fclose(console);
}
} // namespace
