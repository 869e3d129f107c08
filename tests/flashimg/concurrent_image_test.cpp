// The image written on a thread of its own, beside the response files, must
// be the image written after them: the same bytes, the same console lines in
// the same order, the same failures in the same words.

#include "concurrent_image.hpp"
#include "file_access.hpp"
#include "file_copy.hpp"
#include "file_list.hpp"
#include "flashimg_test_support.hpp"
#include "image_writer.hpp"
#include "response_file.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// As large as a run's tables, so not on the stack.
CFileTable g_table;
CListedFiles g_files;

std::string read_and_close(std::FILE* console)
{
    std::string strConsole;
    std::rewind(console);
    for (int nChar = std::fgetc(console); nChar != EOF; nChar = std::fgetc(console))
        strConsole += static_cast<char>(nChar);
    std::fclose(console);
    return strConsole;
}

// Writes files.lst naming each file by its full path, so that the listed
// files are found wherever the test runs.
void write_list(const CScratchDir& dir, const std::vector<std::string>& names)
{
    std::string strList;
    for (const std::string& strName : names)
        strList += (dir.path() / strName).string() + "\n";
    dir.write("files.lst", strList);
}

// Reads the list into the run's tables, as a run does; its console lines go
// to console.
void read_list(const CScratchDir& dir, const std::string& strImage, std::FILE* console)
{
    std::FILE* list = std::fopen((dir.path() / "files.lst").c_str(), "rb");
    ASSERT_NE(list, nullptr);
    const CFileIdentity image = identify_file(strImage.c_str());
    CConsole out(console);
    CListingRun run{image, nullptr, g_table, g_files, out};
    read_file_list(list, run);
    std::fclose(list);
}

void close_listed_files()
{
    for (CFile& file : g_files)
        file.close();
}

enum class EWriter
{
    AfterResponses,
    Concurrent,
};

struct COutputs
{
    bool m_bWritten = false;
    std::string m_strConsole;
    std::string m_strImage;
    std::map<std::string, std::string> m_files; // the scratch directory
};

// Reads the list, then writes the response files and the image the way
// writer does.
COutputs write_outputs(const CScratchDir& dir, const std::string& strImage, EWriter writer)
{
    COutputs outputs;
    std::FILE* console = std::tmpfile();
    EXPECT_NE(console, nullptr);
    read_list(dir, strImage, console);
    CConsole out(console);
    CFile image;
    EXPECT_TRUE(image.open_output(strImage.c_str()));
    if (writer == EWriter::Concurrent)
    {
        CConcurrentImage concurrentImage;
        const bool bStarted = concurrentImage.start(g_table, g_files, image);
        EXPECT_EQ(bStarted, FLASHIMG_READS_AT_OFFSETS != 0 && g_table.m_nCount > 0);
        outputs.m_bWritten = write_response_files(g_table, g_files, out) &&
                             (bStarted ? concurrentImage.finish(strImage.c_str(), out)
                                       : write_image(g_table, image, strImage.c_str(), out));
    }
    else
        outputs.m_bWritten = write_response_files(g_table, g_files, out) &&
                             write_image(g_table, image, strImage.c_str(), out);
    image.close();
    close_listed_files();
    outputs.m_strConsole = read_and_close(console);
    if (fs::is_regular_file(strImage))
        outputs.m_strImage = dir.read(fs::relative(strImage, dir.path()).string());
    outputs.m_files = dir.snapshot();
    return outputs;
}

enum class EImagePlace
{
    BesideTheFiles,
    FullDevice,
    // Where the system usually cannot copy between the two, the bytes go
    // through the buffer and are read at offsets by pread.
    OtherFileSystem,
};

struct CListCase
{
    const char* m_pszLabel;
    std::function<void(const CScratchDir&)> m_setUp; // the listed files and files.lst
    EImagePlace m_image;
    bool m_bWritten;
};

void PrintTo(const CListCase& listCase, std::ostream* out)
{
    *out << listCase.m_pszLabel;
}

class ConcurrentImage : public testing::TestWithParam<CListCase>
{
};

TEST_P(ConcurrentImage, WritesTheSameImageAndConsoleAsWritingItAfterTheResponseFiles)
{
    const CListCase& listCase = GetParam();
    CScratchDir dir;
    listCase.m_setUp(dir);
    std::string strImage = (dir.path() / "out.img").string();
    if (listCase.m_image == EImagePlace::FullDevice)
        strImage = "/dev/full";
    else if (listCase.m_image == EImagePlace::OtherFileSystem)
    {
        if (!fs::is_directory("/dev/shm"))
            GTEST_SKIP() << "no /dev/shm";
        strImage = "/dev/shm/flashimg-image-" + dir.path().filename().string();
    }

    const COutputs afterResponses = write_outputs(dir, strImage, EWriter::AfterResponses);
    const COutputs concurrent = write_outputs(dir, strImage, EWriter::Concurrent);
    if (listCase.m_image == EImagePlace::OtherFileSystem)
        fs::remove(strImage);

    EXPECT_EQ(afterResponses.m_bWritten, listCase.m_bWritten) << afterResponses.m_strConsole;
    EXPECT_EQ(concurrent.m_bWritten, listCase.m_bWritten) << concurrent.m_strConsole;
    EXPECT_EQ(concurrent.m_strConsole, afterResponses.m_strConsole);
    EXPECT_TRUE(concurrent.m_strImage == afterResponses.m_strImage) << "the images differ";
    EXPECT_TRUE(concurrent.m_files == afterResponses.m_files) << "the response files differ";
    if (listCase.m_bWritten)
    {
        EXPECT_EQ(image_names(concurrent.m_strImage).size(), g_table.m_nCount);
    }
}

std::string pattern(std::size_t nSize, unsigned nSeed)
{
    std::string strData(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        strData[i] = static_cast<char>(((i + nSeed) * 7919) >> 5);
    return strData;
}

void write_files(const CScratchDir& dir, const std::map<std::string, std::string>& files)
{
    for (const auto& [strName, strContent] : files)
        dir.write(strName, strContent);
}

constexpr std::size_t kCopyChunk = 256 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConcurrentImage,
    testing::Values(
        CListCase{"OneFile",
                  [](const CScratchDir& dir) {
                      dir.write("abc.txt", "hello");
                      write_list(dir, {"abc.txt"});
                  },
                  EImagePlace::BesideTheFiles, true},
        // Empty bodies, names that pad the filename header differently,
        // a directory part, larger bodies than one copy chunk, a file twice.
        CListCase{"EmptyLargeAndRepeatedFiles",
                  [](const CScratchDir& dir) {
                      write_files(dir, {{"a.txt", ""},
                                        {"logo.gif", pattern(3000, 1)},
                                        {"sub/page.html", "<p>"},
                                        {"zero", ""},
                                        {"big.jar", pattern(3 * kCopyChunk + 17, 2)}});
                      write_list(dir, {"a.txt", "logo.gif", "sub/page.html", "zero", "big.jar", "logo.gif"});
                  },
                  EImagePlace::BesideTheFiles, true},
        CListCase{"UnreadableFilesLeftOut",
                  [](const CScratchDir& dir) {
                      write_files(dir, {{"first.txt", "first"}, {"last.png", pattern(5000, 3)}});
                      fs::create_directory(dir.path() / "folder.txt");
                      write_list(dir, {"missing.txt", "first.txt", "folder.txt", "last.png"});
                  },
                  EImagePlace::BesideTheFiles, true},
        CListCase{"NoReadableFile",
                  [](const CScratchDir& dir) { write_list(dir, {"missing.txt"}); },
                  EImagePlace::BesideTheFiles, false},
        CListCase{"ImageOnFullDevice",
                  [](const CScratchDir& dir) {
                      write_files(dir, {{"a.txt", "text"}, {"b.gif", pattern(70000, 4)}});
                      write_list(dir, {"a.txt", "b.gif"});
                  },
                  EImagePlace::FullDevice, false},
        CListCase{"ImageOnOtherFileSystem",
                  [](const CScratchDir& dir) {
                      write_files(dir, {{"a.txt", ""}, {"b.gif", pattern(kCopyChunk + 3, 5)}});
                      write_list(dir, {"a.txt", "b.gif"});
                  },
                  EImagePlace::OtherFileSystem, true}));

// The image's file table states every body's recorded size, so a listed file
// that has another size when the image thread reads it fails the image, in
// the words used when a response file finds it changed, and no more than the
// recorded bytes are copied.
struct CChangeCase
{
    const char* m_pszLabel;
    std::string m_strNewContent; // of b.txt, recorded with 5 bytes
    std::string m_strMessage;    // after "File <b.txt> changed: "
};

void PrintTo(const CChangeCase& changeCase, std::ostream* out)
{
    *out << changeCase.m_pszLabel;
}

class ConcurrentImageChange : public testing::TestWithParam<CChangeCase>
{
};

TEST_P(ConcurrentImageChange, ListedFileOfAnotherSizeFailsTheImage)
{
    if (FLASHIMG_READS_AT_OFFSETS == 0)
        GTEST_SKIP() << "this build cannot read files at offsets and writes the image after the response files";
    CScratchDir dir;
    write_files(dir, {{"a.txt", "first"}, {"b.txt", "12345"}, {"c.txt", "third"}});
    write_list(dir, {"a.txt", "b.txt", "c.txt"});
    const std::string strImage = (dir.path() / "out.img").string();
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    read_list(dir, strImage, console);
    const std::string strListLines = read_and_close(console);
    dir.write("b.txt", GetParam().m_strNewContent);

    console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    CConsole out(console);
    CFile image;
    ASSERT_TRUE(image.open_output(strImage.c_str()));
    bool bWritten = true;
    {
        CConcurrentImage concurrentImage;
        ASSERT_TRUE(concurrentImage.start(g_table, g_files, image));
        bWritten = concurrentImage.finish(strImage.c_str(), out);
    }
    image.close();
    close_listed_files();

    EXPECT_FALSE(bWritten);
    const std::string strB = (dir.path() / "b.txt").string();
    std::array<char, 16> achNamesSize{};
    std::snprintf(achNamesSize.data(), achNamesSize.size(), "%x",
                  static_cast<unsigned>(filename_header_length(g_table.m_nNamesLength)));
    const std::string strExpected = "\nfilename header length = 0x" + std::string(achNamesSize.data()) +
                                    "\ncopying file: " + (dir.path() / "a_txt.htp").string() + " to output" +
                                    "\ncopying file: " + (dir.path() / "b_txt.htp").string() + " to output" +
                                    "\nFile " + (dir.path() / "b.txt").string() + " changed: " +
                                    GetParam().m_strMessage + "\n";
    EXPECT_EQ(read_and_close(console), strExpected) << strListLines;
    // Everything up to and including b.txt's recorded 5 bytes, nothing more.
    const std::uint32_t nBodyEnd = read_big_endian(dir.read("out.img"), 12) + 3 * 12 + g_table.m_records[0].m_nLength +
                                   g_table.m_records[1].m_nLength;
    EXPECT_LE(fs::file_size(strImage), nBodyEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConcurrentImageChange,
    testing::Values(CChangeCase{"Grown", "1234567", "it grew beyond its 5 bytes while it was read"},
                    CChangeCase{"Shrunk", "12", "2 of its 5 bytes were read"}));

// The image thread fails while the response files are still being written:
// every response file is still written whole, and the failure is reported
// after them, behind the copying line of the response it hit, in the same
// words as when the image is written after the response files.
TEST(ConcurrentImageRun, ImageWriteFailureIsReportedAfterTheResponseFiles)
{
    CScratchDir dir;
    std::string strList;
    for (const char* pszName : {"b1.txt", "b2.txt", "b3.txt", "b4.txt", "b5.txt"})
    {
        dir.write(pszName, std::string(600, 'b'));
        strList += pszName + std::string("\n");
    }
    dir.write("files.lst", strList);

    // A file size limit of 1024 bytes (2048 where the shell counts in KiB):
    // the response files fit, the image does not.
    const CProgramResult result = run_program(dir, "files.lst out.img", "trap '' XFSZ; ulimit -f 2;");
    EXPECT_EQ(result.m_nExitStatus, 1);
    const std::string& strConsole = result.m_strConsole;
    const std::string strFailure = " to output\nCannot write output file: out.img: File too large\n";
    ASSERT_GE(strConsole.size(), strFailure.size()) << strConsole;
    EXPECT_EQ(strConsole.substr(strConsole.size() - strFailure.size()), strFailure) << strConsole;
    EXPECT_LT(strConsole.rfind("\nheader size = "), strConsole.find("\nfilename header length = ")) << strConsole;
    EXPECT_EQ(dir.read("b5_txt.htp"), expected_header("text/plain", 600) + std::string(600, 'b'));
    EXPECT_EQ(dir.read("out.img"), "");
}

// Reads at an offset give the same bytes and outcomes as reads at the
// position, and leave the position where it was.
TEST(CopyAtOffset, CopiesFromTheOffsetAndLeavesThePosition)
{
    if (FLASHIMG_READS_AT_OFFSETS == 0)
        GTEST_SKIP() << "this build cannot read files at offsets";
    CScratchDir dir;
    const std::string strSource = "skip" + pattern(2 * kCopyChunk + 9, 6);
    dir.write("source", strSource);
    for (const bool bOtherFileSystem : {false, true})
    {
        const fs::path destinationPath =
            bOtherFileSystem && fs::is_directory("/dev/shm")
                ? fs::path("/dev/shm") / ("flashimg-offset-" + dir.path().filename().string())
                : dir.path() / "destination";
        CFile source;
        CFile destination;
        ASSERT_TRUE(source.open_regular((dir.path() / "source").c_str()));
        ASSERT_TRUE(destination.open_output(destinationPath.c_str()));
        const CCopyResult whole = copy_file_data(source, destination, strSource.size() - 4, 4);
        const CCopyResult longer = copy_file_data(source, destination, 10, 4);
        std::string strStart(4, ' ');
        EXPECT_EQ(source.read(strStart.data(), 4), 4);
        EXPECT_TRUE(destination.close());

        EXPECT_EQ(whole.m_outcome, ECopyOutcome::Copied);
        EXPECT_EQ(longer.m_outcome, ECopyOutcome::Longer);
        EXPECT_EQ(longer.m_nCopied, 10u);
        EXPECT_EQ(strStart, "skip");
        std::FILE* copied = std::fopen(destinationPath.c_str(), "rb");
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(read_and_close(copied), strSource.substr(4) + strSource.substr(4, 10)) << bOtherFileSystem;
        fs::remove(destinationPath);
    }
}
} // namespace
