/*
 * Checks the mapping from a listed file's name to its HTTP content type, its four-character type
 * code and its response file name, row by row through find_content_type and
 * make_response_file_name. The rows show that only the extension after the last dot of the final
 * path component counts, in any letter case, and that a name with no known extension falls back to
 * text/html. The response name keeps the directory part and turns that last dot into an underscore
 * before appending .htp. The last three tests cover the HTTP header text, big-endian storage and
 * the rounding of the filename header length.
 */
#include "content_type.hpp"
#include "flashimg_test_support.hpp"
#include "http_header.hpp"
#include "image_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace
{
// One table row: the listed name, then the content type, type code and response file name that are
// expected for it.
struct CTypeCase
{
    const char* m_pszName;
    const char* m_pszContentType;
    const char* m_pszTypeCode;
    const char* m_pszResponseName;
};

// Gives each parameterised case its m_pszName as its label in test output, instead of a dump of
// the struct's bytes.
void PrintTo(const CTypeCase& typeCase, std::ostream* out)
{
    *out << typeCase.m_pszName;
}

class ContentTypeTable : public testing::TestWithParam<CTypeCase>
{
};

TEST_P(ContentTypeTable, ChoosesTypeAndResponseFileByWholeExtensionOfFinalComponent)
{
    const CTypeCase& expected = GetParam();
    const CContentType type = find_content_type(expected.m_pszName);
    EXPECT_STREQ(type.m_pszContentType, expected.m_pszContentType);
    // The type code is compared as exactly four bytes because m_achTypeCode is a fixed array, not
    // a terminated string.
    EXPECT_EQ(std::string(type.m_achTypeCode.data(), 4), expected.m_pszTypeCode);

    std::array<char, 255> szResponse{};
    // The buffer holds 255 characters; the call must report success before its text is compared.
    ASSERT_TRUE(make_response_file_name(expected.m_pszName, szResponse.data(), szResponse.size()));
    EXPECT_STREQ(szResponse.data(), expected.m_pszResponseName);
}

// Examples: "readme.txt.bak" is text/html, because only ".bak" is looked at, and its response is
// "readme.txt_bak.htp". "site.old/README" has a dot only in its directory, so it also gets
// text/html and simply gains ".htp". "archive." has an empty extension and becomes "archive_.htp".
// "font.woff3" is not "woff2" and falls back to text/html.
INSTANTIATE_TEST_SUITE_P(
    Rows, ContentTypeTable,
    testing::Values(CTypeCase{"notes.txt", "text/plain", "text", "notes_txt.htp"},
                    CTypeCase{"img/logo.gif", "image/gif", "giff", "img/logo_gif.htp"},
                    CTypeCase{"LOGO.GIF", "image/gif", "giff", "LOGO_GIF.htp"},
                    CTypeCase{"beep.Wav", "audio/wav", "wave", "beep_Wav.htp"},
                    CTypeCase{"photo.jpg", "image/jpeg", "jpeg", "photo_jpg.htp"},
                    CTypeCase{"photo.jpeg", "image/jpeg", "jpeg", "photo_jpeg.htp"},
                    CTypeCase{"applet.jar", "application/java-archive", "jarr", "applet_jar.htp"},
                    CTypeCase{"jquery.min.js", "application/x-javascript", "jsjs", "jquery.min_js.htp"},
                    CTypeCase{"data.json", "application/json", "json", "data_json.htp"},
                    CTypeCase{"intro.swf", "application/x-shockwave-flash", "swff", "intro_swf.htp"},
                    CTypeCase{"pump.PNG", "image/png", "pngg", "pump_PNG.htp"},
                    CTypeCase{"index.html", "text/html", "html", "index_html.htp"},
                    CTypeCase{"./index.html", "text/html", "html", "./index_html.htp"},
                    CTypeCase{"readme.txt.bak", "text/html", "html", "readme.txt_bak.htp"},
                    CTypeCase{"site.old/page.txt", "text/plain", "text", "site.old/page_txt.htp"},
                    CTypeCase{"site.old/README", "text/html", "html", "site.old/README.htp"},
                    CTypeCase{"README", "text/html", "html", "README.htp"},
                    CTypeCase{"archive.", "text/html", "html", "archive_.htp"},
                    // The common types of a web site, beyond the original nine rows.
                    CTypeCase{"css/site.CSS", "text/css", "csss", "css/site_CSS.htp"},
                    CTypeCase{"page.htm", "text/html", "html", "page_htm.htp"},
                    CTypeCase{"app.mjs", "text/javascript", "mjss", "app_mjs.htp"},
                    CTypeCase{"feed.xml", "application/xml", "xmll", "feed_xml.htp"},
                    CTypeCase{"logo.svg", "image/svg+xml", "svgg", "logo_svg.htp"},
                    CTypeCase{"favicon.ico", "image/vnd.microsoft.icon", "icoo", "favicon_ico.htp"},
                    CTypeCase{"photo.webp", "image/webp", "webp", "photo_webp.htp"},
                    CTypeCase{"font.woff", "font/woff", "woff", "font_woff.htp"},
                    CTypeCase{"font.woff2", "font/woff2", "wof2", "font_woff2.htp"},
                    CTypeCase{"manual.pdf", "application/pdf", "pdff", "manual_pdf.htp"},
                    CTypeCase{"clip.mp4", "video/mp4", "mp44", "clip_mp4.htp"},
                    CTypeCase{"calc.wasm", "application/wasm", "wasm", "calc_wasm.htp"},
                    CTypeCase{"LICENSE.text", "text/plain", "text", "LICENSE_text.htp"},
                    CTypeCase{"log.csv", "text/csv", "csvv", "log_csv.htp"},
                    CTypeCase{"README.md", "text/markdown", "mdmd", "README_md.htp"},
                    CTypeCase{"font.woff3", "text/html", "html", "font_woff3.htp"}));

TEST(HttpHeader, StatesTypeAndTheGivenBodySizeInValidHeaderLines)
{
    // Sizes cover zero, an ordinary value and 4294967295, the largest value that fits in 32 bits.
    // Each header must match expected_header from the test support byte for byte.
    for (const std::uint64_t nSize : {std::uint64_t{0}, std::uint64_t{1234}, std::uint64_t{4294967295}})
    {
        CHttpHeader header;
        make_http_header("text/plain", nSize, header);
        const std::string strExpected = expected_header("text/plain", nSize);
        EXPECT_EQ(std::string(header.m_achBytes.data(), header.m_nLength), strExpected);
    }
}

TEST(BigEndian, StoresMostSignificantByteFirst)
{
    std::array<unsigned char, 4> abOut{};
    // The most significant byte comes first: 0x4B545A31 is stored as 0x4B, 0x54, 0x5A, 0x31. The
    // second value shows that leading zero bytes are kept and that 0xFF is stored unchanged.
    put_big_endian(abOut.data(), 0x4B545A31u);
    EXPECT_EQ(std::string(abOut.begin(), abOut.end()), "KTZ1");
    put_big_endian(abOut.data(), 0x000102FFu);
    EXPECT_EQ(std::string(abOut.begin(), abOut.end()), std::string("\x00\x01\x02\xFF", 4));
}

TEST(FilenameHeaderLength, RoundsUpToAMultipleOfFour)
{
    // Pairs of names length and expected result. 5 and 7 round up to 8, 15 rounds up to 16, and 4,
    // 8 and 16064 are already multiples of four, so they stay as they are.
    const std::array<std::array<std::size_t, 2>, 6> cases = {{{4, 4}, {5, 8}, {7, 8}, {8, 8}, {15, 16}, {16064, 16064}}};
    for (const auto& [nNames, nExpected] : cases)
        EXPECT_EQ(filename_header_length(nNames), nExpected) << nNames;
}

} // namespace
