// Types files read with --types: what a mime.types file may hold, what is
// refused (a types file is input like any other, and its types go into
// every response header), and which type and code a name then gets.

#include "content_type.hpp"
#include "flashimg_test_support.hpp"
#include "types_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// As large as a run's, so static rather than on the stack.
CTypesFile g_types;

// Whether the text was read, and everything written to the console meanwhile.
struct CParseResult
{
    bool m_bRead = false;
    std::string m_strConsole;
};

// Parses into the shared g_types with a console writing to a temporary file, then reads that file
// back so tests can compare the exact message; "t.types" is the name messages give.
CParseResult parse(const std::string& strText)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    CConsole console(file);
    CParseResult result;
    result.m_bRead = g_types.parse(strText.data(), strText.size(), "t.types", console);
    // The writes left the position at the end; rewinding makes the read start from the first byte.
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        result.m_strConsole += static_cast<char>(c);
    std::fclose(file);
    return result;
}

struct CRefusedCase
{
    const char* m_pszLabel;
    std::string m_strText;
    std::string m_strMessage;
};

void PrintTo(const CRefusedCase& refused, std::ostream* out)
{
    *out << refused.m_pszLabel;
}

class TypesFileRefused : public testing::TestWithParam<CRefusedCase>
{
};

// The message must match whole, and html must be unknown afterwards even where a valid "text/html
// html" line came first, as in NoSlash: a refused file leaves no entries.
TEST_P(TypesFileRefused, NamesTheLine)
{
    const CParseResult result = parse(GetParam().m_strText);
    EXPECT_FALSE(result.m_bRead);
    EXPECT_EQ(result.m_strConsole, GetParam().m_strMessage);
    EXPECT_EQ(g_types.find("html"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypesFileRefused,
    testing::Values(
        CRefusedCase{"NoSlash", "text/html html\nplain txt\n", "Bad media type in line 2 of types file t.types\n"},
        CRefusedCase{"TwoSlashes", "text/html/x html\n", "Bad media type in line 1 of types file t.types\n"},
        CRefusedCase{"EmptySubtype", "text/ html\n", "Bad media type in line 1 of types file t.types\n"},
        // A CR separates words (it is the first half of a CR LF line end),
        // so no header line can be smuggled in behind a type.
        CRefusedCase{"HeaderInjection", "text/html\rX-Evil:1 html\n", "Bad extension in line 1 of types file t.types\n"},
        CRefusedCase{"ZeroByteInType", std::string("text/ht\0ml html\n", 16),
                     "Bad media type in line 1 of types file t.types\n"},
        CRefusedCase{"Parameter", "text/html;charset=utf-8 html\n", "Bad media type in line 1 of types file t.types\n"},
        CRefusedCase{"ByteAboveAscii", "text/h\xc3\xa9 html\n", "Bad media type in line 1 of types file t.types\n"},
        CRefusedCase{"TypeTooLong", "text/" + std::string(123, 'x') + " html\n",
                     "Bad media type in line 1 of types file t.types\n"},
        CRefusedCase{"BadExtension", "text/html html h/tm\n", "Bad extension in line 1 of types file t.types\n"},
        CRefusedCase{"ZeroByteInExtension", std::string("text/html ht\0ml\n", 16),
                     "Bad extension in line 1 of types file t.types\n"},
        CRefusedCase{"TooManyExtensions",
                     [] {
                         // i runs from 0 to kMaxTypesEntries inclusive, one extension more than
                         // the limit, all on one line.
                         std::string strText = "application/x-many";
                         for (std::size_t i = 0; i <= kMaxTypesEntries; ++i)
                             strText += " e" + std::to_string(i);
                         return strText + "\n";
                     }(),
                     "Too many extensions in types file t.types: at most 16384\n"}));

// Comment lines and trailing comments, runs of tabs, CR LF ends, blank and whitespace-only lines
// and a last line without a newline are all read; a type with no extension adds nothing.
TEST(TypesFile, ReadsTheFormOfMimeTypesWithCommentsTabsAndCrLf)
{
    const CParseResult result = parse("# media types\n"
                                      "text/css\t\t\t\tcss # a comment after the words\r\n"
                                      "\n"
                                      "application/x-none\n"
                                      "   \t\n"
                                      "image/x-Special SPX spx2\n"
                                      "application/gzip gz tar.gz\n"
                                      "text/x-first dup\n"
                                      "text/x-second dup\n"
                                      "font/woff2 woff2");
    ASSERT_TRUE(result.m_bRead) << result.m_strConsole;
    EXPECT_EQ(result.m_strConsole, "");
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"css", "text/css"},       {"CSS", "text/css"},        {"spx", "image/x-Special"},
        {"SPX2", "image/x-Special"}, {"gz", "application/gzip"}, {"dup", "text/x-first"},
        {"woff2", "font/woff2"},   {"none", nullptr},          {"comment", nullptr},
    };
    // Extensions match regardless of case while the type keeps its own, a word after '#' is no
    // extension, and of two lines giving dup the first wins.
    for (const auto& [pszExtension, pszType] : expected)
    {
        const char* pszFound = g_types.find(pszExtension);
        EXPECT_EQ(pszFound == nullptr ? std::string("(none)") : std::string(pszFound),
                  pszType == nullptr ? std::string("(none)") : std::string(pszType))
            << pszExtension;
    }
    // Eight: css, SPX, spx2, gz, tar.gz, dup twice and woff2; the second dup counts toward the
    // size though find never returns it.
    EXPECT_EQ(g_types.size(), 8u);
}

// An extension is looked up in the types file before the built-in table; style.css falls through
// to the table, and README, with no extension, gets text/html.
TEST(TypesFile, GoesBeforeTheTableAndKeepsOrMakesTheTypeCode)
{
    ASSERT_TRUE(parse("text/javascript js\nimage/x-sample smpl mp\napplication/x-7z 7z\n").m_bRead);
    struct CExpected
    {
        const char* m_pszName;
        const char* m_pszType;
        const char* m_pszCode;
    };
    // The code is four characters: MP gives mppp and 7z gives 7zzz, lower-cased and filled with
    // their last character, while js keeps jsjs, which that fill would not give.
    for (const CExpected& expected : {CExpected{"app/main.JS", "text/javascript", "jsjs"},
                                      CExpected{"x.smpl", "image/x-sample", "smpl"},
                                      CExpected{"x.MP", "image/x-sample", "mppp"},
                                      CExpected{"x.7z", "application/x-7z", "7zzz"},
                                      CExpected{"style.css", "text/css", "csss"},
                                      CExpected{"README", "text/html", "html"}})
    {
        const CContentType type = find_content_type(expected.m_pszName, &g_types);
        EXPECT_STREQ(type.m_pszContentType, expected.m_pszType) << expected.m_pszName;
        // The four code bytes are compared without a terminator.
        EXPECT_EQ(std::string(type.m_achTypeCode.data(), 4), expected.m_pszCode) << expected.m_pszName;
    }
}

TEST(TypesFile, RunUsesItsTypesAndRefusesABadOneBeforeWritingAnything)
{
    CScratchDir dir;
    dir.write("files.lst", "page.txt\nstyle.css\n");
    dir.write("page.txt", "text");
    dir.write("style.css", "body{}");
    dir.write("good.types", "text/x-plain txt\n");
    // txt takes the file's text/x-plain, while css, not in the file, still gets text/css; 4 is the
    // length of "text".
    CProgramResult result = run_program(dir, "--types good.types files.lst out.img");
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(dir.read("page_txt.htp"), expected_header("text/x-plain", 4) + "text");
    EXPECT_EQ(dir.read("style_css.htp"), expected_header("text/css", 6) + "body{}");

    dir.write("bad.types", "text/plain txt\ntext/x\nbad html\n");
    dir.write("out.img", "old image");
    result = run_program(dir, "--types bad.types files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_EQ(result.m_strErrors, "flashimg: Bad media type in line 3 of types file bad.types\n");
    EXPECT_EQ(dir.read("out.img"), "old image");

    // A missing types file stops the run with the system's error text.
    result = run_program(dir, "--types missing.types files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_EQ(result.m_strErrors, "flashimg: Cannot open types file: missing.types: No such file or directory\n");
}

#ifndef _WIN32
// kMaxTypesFileSize + 1 bytes, all comment, is still refused, so the size is judged before the
// content; /dev/zero is refused already when opened.
TEST(TypesFile, RefusesAFileLargerThanItsLimitAndADevice)
{
    CScratchDir dir;
    dir.write("files.lst", "page.txt\n");
    dir.write("page.txt", "text");
    dir.write("huge.types", std::string(kMaxTypesFileSize + 1, '#'));
    CProgramResult result = run_program(dir, "--types huge.types files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_EQ(result.m_strErrors, "flashimg: Types file huge.types is too large: more than 1048576 bytes\n");
    result = run_program(dir, "--types /dev/zero files.lst out.img", "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_NE(result.m_strErrors.find("flashimg: Cannot open types file: /dev/zero: "), std::string::npos)
        << result.m_strErrors;
}
#endif
} // namespace
