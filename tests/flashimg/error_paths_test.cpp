/*
 * Runs the program in a scratch directory that has been set up to fail in one way, then checks
 * three things: the exit status, that the console contains the expected message, and what is left
 * at the image path. Every parameterised case starts from the same out.img and a.txt, so the image
 * state shows whether the failure came before or after the image was opened. Separate tests push
 * the 64-file and 250-character limits to their edges and check that a write-protected list is
 * accepted. The last suite calls write_image directly on a hand-built one-record table whose
 * response file is missing, is a directory, or has the wrong size.
 */
#include "file_access.hpp"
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
// What is checked at the image path after a failed run.
enum class EImageState
{
    // Only checks that the run did not create the missing directory "nodir" named in the image
    // path.
    NotCreated,
    Untouched, // the image that was there before the run is still there
    // The image was opened, which truncated the old contents, and nothing was written into it.
    Empty,
    NotChecked, // the image is a device
};

struct CErrorCase
{
    // Label used by PrintTo; the remaining fields are what the run needs and what it must produce.
    const char* m_pszLabel;
    // Creates the files for this case on top of out.img and a.txt.
    std::function<void(const CScratchDir&)> m_setUp;
    std::string m_strArguments;
    // Text that must appear somewhere in the console; it is searched for, not matched whole.
    std::string m_strMessage;
    EImageState m_image;
    int m_nExitStatus;
    // Shell text given to run_program, such as the trap and ulimit of ImageWriteFails; it is empty
    // for most cases.
    std::string m_strPrefix;
};

void PrintTo(const CErrorCase& errorCase, std::ostream* out)
{
    *out << errorCase.m_pszLabel;
}

// Written to out.img before every run, so that Untouched can tell an image left in place from one
// that was truncated or rewritten.
const std::string kOldImage = "image of an earlier run";

// Writes f0.txt, f1.txt and so on, each holding its own name, and lists them in that order, one
// per line, in files.lst.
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

    // No EErrorStream::Apart is passed, so error lines reach m_strConsole too, and the message is
    // looked for there.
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

// The usage text printed after the banner; the argument-count cases only check that it appears.
const std::string kUsage = "\nCorrect format:  <input filename> <output filename>\n\n"
                           "Where input filename = file containing list of filenames\n\n"
                           "Where output filename = generated filename\n";

// The usage errors exit with 2 and the missing list with 1; both leave the old image untouched.
// The cases that fail once the list is open find out.img emptied, because the image was opened
// before the failure was reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorPath,
    testing::Values(
        CErrorCase{"NoArguments", [](const CScratchDir&) {}, "", kUsage, EImageState::Untouched, 2, ""},
        CErrorCase{"ThreeArguments", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst out.img extra", kUsage, EImageState::Untouched, 2, ""},
        CErrorCase{"ListMissing", [](const CScratchDir&) {}, "missing.lst out.img",
                   "Cannot open input file: missing.lst: No such file or directory\n", EImageState::Untouched, 1, ""},
        CErrorCase{"ImageNotCreatable", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst nodir/out.img", "Cannot open output file: nodir/out.img: No such file or directory\n", EImageState::NotCreated, 1,
                   ""},
        // Nothing, not even root, may create a file in /proc.
        CErrorCase{"ResponseFileNotCreatable", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n/proc/version\n"); },
                   "files.lst out.img", "\nCannot open output file: /proc/version.htp: ", EImageState::Empty, 1, ""},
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
        // A file size limit of 1024 bytes (2048 where the shell counts in
        // KiB) lets the response files and the console through but not the image.
        CErrorCase{"ImageWriteFails",
                   [](const CScratchDir& dir) {
                       // Five bodies of 600 bytes make an image of more than 3000 bytes. Each
                       // response file still fits under the limit, and the trap makes the shell
                       // ignore SIGXFSZ, so the write fails with "File too large" instead of
                       // killing the program.
                       std::string strList;
                       for (const char* pszName : {"b1.txt", "b2.txt", "b3.txt", "b4.txt", "b5.txt"})
                       {
                           dir.write(pszName, std::string(600, 'b'));
                           strList += pszName + std::string("\n");
                       }
                       dir.write("files.lst", strList);
                   },
                   "files.lst out.img", "\nCannot write output file: out.img: File too large\n", EImageState::Empty, 1,
                   "trap '' XFSZ; ulimit -f 2;"},
        CErrorCase{"ImageOnFullDevice", [](const CScratchDir& dir) { dir.write("files.lst", "a.txt\n"); },
                   "files.lst /dev/full", "\nCannot write output file: /dev/full: No space left on device\n", EImageState::NotChecked, 1, ""}));

// The table holds 64 files and a name may have 250 characters; both limits
// themselves must still work.
TEST(ListLimits, AcceptsSixtyFourFilesAndNamesOf250Characters)
{
    CScratchDir dir;
    // 63 numbered files plus the long name below make exactly 64.
    write_numbered_files(dir, 63);
    // 246 characters plus ".txt" give 250, the longest name accepted.
    const std::string strLongName = std::string(246, 'n') + ".txt";
    dir.write(strLongName, "long");
    dir.write("files.lst", dir.read("files.lst") + strLongName + "\n");

    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    const std::vector<std::string> names = image_names(dir.read("out.img"));
    // This is an ASSERT so that front() and back() are never read from a list of the wrong length.
    ASSERT_EQ(names.size(), 64u) << result.m_strConsole;
    EXPECT_EQ(names.front(), "f0.txt");
    EXPECT_EQ(names.back(), strLongName);
}

// A directory opens like a file but cannot be read: it is left out like any
// unreadable file, and does not count against the 64 that fit.
TEST(ListLimits, DirectoryAfterSixtyFourFilesIsLeftOutNotCountedAsTooMany)
{
    CScratchDir dir;
    // The 64 files fill the table; the directory listed after them must be reported as unreadable,
    // not as "Too many files".
    write_numbered_files(dir, 64);
    std::filesystem::create_directory(dir.path() / "d.txt");
    dir.write("files.lst", dir.read("files.lst") + "d.txt\n");

    const CProgramResult result = run_program(dir, "files.lst out.img");
    // The run still exits with 1 because of the unreadable entry, yet the image holds all 64
    // readable files.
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
        // Checks first that a private mount namespace can be made at all; without one the list
        // cannot be write-protected for root.
        if (std::system("unshare -m true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "running as root without mount namespaces: cannot write-protect the list";
        // Inside a new mount namespace, files.lst is bind-mounted onto itself and remounted
        // read-only. exec "$0" "$@" then runs the words that follow the quoted script, so the
        // program sees a read-only list while the real file stays writable.
        strPrefix = "unshare -m sh -c 'mount --bind files.lst files.lst && "
                    "mount -o remount,bind,ro files.lst && exec \"$0\" \"$@\"'";
    }
    else
        std::filesystem::permissions(dir.path() / "files.lst", std::filesystem::perms::owner_read);

    const CProgramResult result = run_program(dir, "files.lst out.img", strPrefix);
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")), std::vector<std::string>{"a.txt"});
}

// The file table states every response's length before the responses are
// copied, so a response file that no longer matches it fails the image, and
// no more than the recorded length is ever copied.
struct CResponseCase
{
    const char* m_pszLabel;
    // Leaving r_txt.htp out is the Gone case.
    std::function<void(const CScratchDir&)> m_setUp; // makes r_txt.htp, or not
    // Expected console text; the "r_txt.htp" in it is replaced by the full path before the search.
    std::string m_strMessage;
};

void PrintTo(const CResponseCase& responseCase, std::ostream* out)
{
    *out << responseCase.m_pszLabel;
}

class ImageWriterResponse : public testing::TestWithParam<CResponseCase>
{
};

// The response length the table claims, whatever the file on disk actually holds.
constexpr std::uint32_t kRecordedLength = 170;

TEST_P(ImageWriterResponse, FailsWithoutCopyingMoreThanRecorded)
{
    CScratchDir dir;
    GetParam().m_setUp(dir);
    const std::string strResponse = (dir.path() / "r_txt.htp").string();
    // clear() is needed because the static table keeps the record from the previous case.
    static CFileTable table; // as large as a run's table, so not on the stack
    table.clear();
    CFileRecord record;
    // One record, named r.txt, whose response name is the full path of r_txt.htp, so that
    // write_image can open it wherever the test runs.
    std::snprintf(record.m_szName.data(), record.m_szName.size(), "r.txt");
    std::snprintf(record.m_szResponseName.data(), record.m_szResponseName.size(), "%s", strResponse.c_str());
    record.m_nLength = kRecordedLength;
    record.m_achTypeCode = {'t', 'e', 'x', 't'};
    ASSERT_TRUE(table.add(record));

    CFile image;
    ASSERT_TRUE(image.open_output((dir.path() / "out.img").c_str()));
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    CConsole out(console);
    // write_image must report failure for every case of this suite.
    EXPECT_FALSE(write_image(table, image, "out.img", out));
    image.close();

    std::rewind(console);
    std::array<char, 1024> achConsole{};
    // At most 1023 bytes are read, leaving the last byte of the zeroed buffer free.
    const std::size_t nConsole = std::fread(achConsole.data(), 1, achConsole.size() - 1, console);
    std::fclose(console);
    std::string strExpected = GetParam().m_strMessage;
    // 9 is the length of "r_txt.htp". The message shows the recorded path, so the short name in
    // the expected text becomes the full path.
    strExpected.replace(strExpected.find("r_txt.htp"), 9, strResponse);
    EXPECT_NE(std::string(achConsole.data(), nConsole).find(strExpected), std::string::npos)
        << std::string(achConsole.data(), nConsole);
    // Header 16, names 8, one entry 12.
    EXPECT_LE(std::filesystem::file_size(dir.path() / "out.img"), 36u + kRecordedLength);
}

// 100 bytes is less than the 170 recorded and 500 is more. The Longer message says "more than 170"
// because copying stops at the recorded length and never reads to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWriterResponse,
    testing::Values(
        CResponseCase{"Gone", [](const CScratchDir&) {}, "\nCannot reopen file: r_txt.htp: No such file or directory\n"},
        CResponseCase{"Directory",
                      [](const CScratchDir& dir) { std::filesystem::create_directory(dir.path() / "r_txt.htp"); },
                      "\nCannot reopen file: r_txt.htp: Is a directory\n"},
        CResponseCase{"Shorter", [](const CScratchDir& dir) { dir.write("r_txt.htp", std::string(100, 'r')); },
                      "\nFile r_txt.htp changed: only 100 bytes, 170 expected\n"},
        CResponseCase{"Longer", [](const CScratchDir& dir) { dir.write("r_txt.htp", std::string(500, 'r')); },
                      "\nFile r_txt.htp changed: more than 170 bytes, 170 expected\n"}));
} // namespace
