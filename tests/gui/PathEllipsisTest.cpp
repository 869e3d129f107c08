#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "ui/fltk/PathEllipsis.h"

namespace {

// One pixel per byte keeps the expected results readable.
double ByteWidth(std::string_view text) {
    return static_cast<double>(text.size());
}

struct CEllipsisCase {
    const char* m_pszName;
    const char* m_pszText;
    double m_dWidth;
    const char* m_pszExpected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CEllipsisCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName << ": \"" << c.m_pszText << "\" in " << c.m_dWidth;
}

class PathEllipsisTest : public testing::TestWithParam<CEllipsisCase> {};

TEST_P(PathEllipsisTest, ShortensInTheMiddleKeepingTheLastElement) {
    const CEllipsisCase& c = GetParam();
    const std::string strShown = ShortenPathInMiddle(c.m_pszText, c.m_dWidth, ByteWidth);
    EXPECT_EQ(strShown, c.m_pszExpected);
    // A width below 3 still yields "...", so the bound is the larger of the width and 3.
    EXPECT_LE(static_cast<double>(strShown.size()), std::max(c.m_dWidth, 3.0));
}

// In MiddleGoes, "..." and "/tool.sh" take 11 of the 30, leaving the first 19 bytes, "Extracting
// /home/us".
INSTANTIATE_TEST_SUITE_P(
    Cases, PathEllipsisTest,
    testing::Values(
        CEllipsisCase{"FitsUnchanged", "Extracting /opt/app/readme.txt", 40, "Extracting /opt/app/readme.txt"},
        CEllipsisCase{"ExactFitUnchanged", "Extracting /a/b.txt", 19, "Extracting /a/b.txt"},
        CEllipsisCase{"MiddleGoes", "Extracting /home/user/Programs/Demo/bin/tool.sh", 30,
                      "Extracting /home/us.../tool.sh"},
        CEllipsisCase{"BackslashesToo", "C:\\Program Files\\Demo\\data\\file.bin", 20, "C:\\Progr...\\file.bin"},
        CEllipsisCase{"LastElementKeptWhole", "Extracting /dir/averyveryverylongname.txt", 30,
                      "E.../averyveryverylongname.txt"},
        CEllipsisCase{"OnlyTheLastElementLeft", "Extracting /dir/averyveryverylongname.txt", 29,
                      ".../averyveryverylongname.txt"},
        CEllipsisCase{"LastElementCutFromTheStart", "/dir/averyveryverylongname.txt", 12, "...gname.txt"},
        CEllipsisCase{"NoSeparatorEndsInEllipsis", "Decrypting... (this may take a while)", 20,
                      "Decrypting... (th..."},
        CEllipsisCase{"NothingButTheEllipsis", "/a/bcdef", 2, "..."}),
    [](const testing::TestParamInfo<CEllipsisCase>& caseInfo) { return std::string(caseInfo.param.m_pszName); });

TEST(PathEllipsisUtf8Test, NeverCutsInsideACharacter) {
    // "\xC3\x9C" is one character in two bytes; a cut between them would
    // leave a broken sequence, so the cut moves to the character's start.
    EXPECT_EQ(ShortenPathInMiddle("\xC3\x9C\xC3\x9C\xC3\x9C/x", 7, ByteWidth), "\xC3\x9C.../x");
    // At 6 only one byte is left, too little for a character, so none is kept.
    EXPECT_EQ(ShortenPathInMiddle("\xC3\x9C\xC3\x9C\xC3\x9C/x", 6, ByteWidth), ".../x");
    // Three bytes would reach into the two-byte character, so only "ab" stays.
    EXPECT_EQ(ShortenPathInMiddle("ab\xC3\x9C" "cdef/x", 8, ByteWidth), "ab.../x");
}

} // namespace
