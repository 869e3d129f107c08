/*
 * Checks flashimg's image byte for byte: each case writes a list file and input files into a
 * scratch directory and runs the program on them. The test rebuilds the expected image from the
 * case table and compares it with the output, and checks each file's response file and the console
 * line stating the filename header length. The image is "KTZ1", then the total size, the file
 * count and the table offset, then the filename header, a 12-byte entry per file (response offset,
 * response length, 4-byte type code) and the responses one after another.
 */
#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace std::string_literals;

// One input file and what the program must make of it.
struct CImageFile
{
    std::string m_strName; // as listed and as stored in the image
    std::string m_strBody;
    // Content type placed in the response header.
    std::string m_strContentType;
    // Four bytes ending the file's table entry.
    std::string m_strTypeCode;
    // Response file the program writes. In the cases it is the name with its last dot made an
    // underscore, plus ".htp", e.g. "site.old/page.txt" gives "site.old/page_txt.htp".
    std::string m_strResponseName;
};

struct CLayoutCase
{
    const char* m_pszLabel;
    // Content of files.lst.
    std::string m_strList;
    std::vector<CImageFile> m_files; // the files that enter the image, in order
    std::vector<std::pair<std::string, std::string>> m_otherFiles; // on disk but not in the image
    std::string m_strFilenameHeader; // exactly L bytes
    // Offset of the first response, which must equal 16 + header length + 12 × file count.
    std::uint32_t m_nFirstResponse;
    // Text that must occur in the console output.
    const char* m_pszHeaderLengthLine;
    int m_nExitStatus;
};

void PrintTo(const CLayoutCase& layoutCase, std::ostream* out)
{
    *out << layoutCase.m_pszLabel;
}

std::string response_of(const CImageFile& file)
{
    // The response is the HTTP-style header followed by the raw body.
    return expected_header(file.m_strContentType, file.m_strBody.size()) + file.m_strBody;
}

class ImageLayout : public testing::TestWithParam<CLayoutCase>
{
};

TEST_P(ImageLayout, WritesTheImageByteForByte)
{
    const CLayoutCase& layout = GetParam();
    CScratchDir dir;
    dir.write("files.lst", layout.m_strList);
    for (const CImageFile& file : layout.m_files)
        dir.write(file.m_strName, file.m_strBody);
    for (const auto& [strName, strBody] : layout.m_otherFiles)
        dir.write(strName, strBody);

    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, layout.m_nExitStatus) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find(layout.m_pszHeaderLengthLine), std::string::npos) << result.m_strConsole;

    const auto nCount = static_cast<std::uint32_t>(layout.m_files.size());
    const auto nTableOffset = static_cast<std::uint32_t>(16 + layout.m_strFilenameHeader.size());
    // Checks the case table itself. For NamesFillTheHeaderExactly, 16 + 8 + 12 × 1 = 36; for
    // NamesPaddedToAMultipleOfFour, 16 + 16 + 12 × 2 = 56.
    ASSERT_EQ(nTableOffset + 12 * nCount, layout.m_nFirstResponse) << "case table is inconsistent";
    std::string strEntries;
    std::string strResponses;
    for (const CImageFile& file : layout.m_files)
    {
        const std::string strResponse = response_of(file);
        // Each entry's offset is the first response's offset plus the sizes of all earlier
        // responses.
        strEntries += big_endian(layout.m_nFirstResponse + static_cast<std::uint32_t>(strResponses.size())) +
                      big_endian(static_cast<std::uint32_t>(strResponse.size())) + file.m_strTypeCode;
        strResponses += strResponse;
        EXPECT_EQ(dir.read(file.m_strResponseName), strResponse) << file.m_strResponseName;
    }
    const std::string strExpected =
        "KTZ1" + big_endian(layout.m_nFirstResponse + static_cast<std::uint32_t>(strResponses.size())) +
        big_endian(nCount) + big_endian(nTableOffset) + layout.m_strFilenameHeader + strEntries + strResponses;
    EXPECT_EQ(dir.read("out.img"), strExpected);
}

// Shared by two cases that expect the same single-file image.
const CImageFile kAbc{"abc.txt", "hello\n", "text/plain", "text", "abc_txt.htp"};

// EmptyFileStatesLengthZero pads "\0empty.txt\0" (11 bytes) with one zero to 12. In
// CommentsShortAndEmptyLinesSkipped, lines starting with '*' or a space, the two-character "ab",
// the empty "\r\r\r\n" line and the last line "a.b", which has no line end, are all skipped; only
// "\tx.txt" enters, tab included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLayout,
    testing::Values(
        // T = 8: the last name's zero byte falls outside the filename header.
        CLayoutCase{"NamesFillTheHeaderExactly", "abc.txt\n", {kAbc}, {}, "\0abc.txt"s, 36,
                    "\nfilename header length = 0x8\n", 0},
        // T = 15: the last name keeps its zero byte, one more pads to 16.
        CLayoutCase{"NamesPaddedToAMultipleOfFour",
                    "a.txt\nlogo.gif\n",
                    {{"a.txt", "A", "text/plain", "text", "a_txt.htp"},
                     {"logo.gif", std::string(300, '\x47'), "image/gif", "giff", "logo_gif.htp"}},
                    {},
                    "\0a.txt\0logo.gif\0"s,
                    56,
                    "\nfilename header length = 0x10\n",
                    0},
        CLayoutCase{"ThreeCharacterName", "a.b\n", {{"a.b", "<p>", "text/html", "html", "a_b.htp"}}, {}, "\0a.b"s, 32,
                    "\nfilename header length = 0x4\n", 0},
        CLayoutCase{"DirectoryPartsAndCaseKept",
                    "img/Logo.GIF\r\nsite.old/page.txt\r\n",
                    {{"img/Logo.GIF", "GIF89a", "image/gif", "giff", "img/Logo_GIF.htp"},
                     {"site.old/page.txt", "page\r\n", "text/plain", "text", "site.old/page_txt.htp"}},
                    {},
                    "\0img/Logo.GIF\0site.old/page.txt\0"s,
                    72,
                    "\nfilename header length = 0x20\n",
                    0},
        CLayoutCase{"EmptyFileStatesLengthZero", "empty.txt\n", {{"empty.txt", "", "text/plain", "text", "empty_txt.htp"}},
                    {}, "\0empty.txt\0\0"s, 40, "\nfilename header length = 0xc\n", 0},
        // The image is still written, without the missing file, but the run fails.
        CLayoutCase{"UnreadableFileLeftOut", "missing.txt\nabc.txt\n", {kAbc}, {}, "\0abc.txt"s, 36,
                    "\nCannot open file: missing.txt: No such file or directory\n", 1},
        CLayoutCase{"CommentsShortAndEmptyLinesSkipped",
                    "* comment\n indented comment\nab\n\r\r\r\n*" + std::string(1000, 'x') + ".txt\n\tx.txt\na.b",
                    {{"\tx.txt", "tab", "text/plain", "text", "\tx_txt.htp"}},
                    {{"ab", "short"}, {"a.b", "no line end"}, {"x.txt", "inside the comment"}},
                    "\0\tx.txt\0"s,
                    36,
                    "\nfilename header length = 0x8\n",
                    0}));
} // namespace
