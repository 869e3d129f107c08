// The path rules of a run, case by case.
#include <gtest/gtest.h>

#include <string>

#include "ExtractionPaths.h"

namespace {

// Leading slashes and a letter drive prefix are dropped, so "c:x" becomes "x", while "1:x" stays
// because 1 is not a letter. Backslashes become slashes, trailing slashes go, and "/" gives an
// empty path.
TEST(ExtractionPathsTest, EntryNamesBecomePathsBelowTheTarget) {
    const struct {
        const char* m_pszName;
        const char* m_pszRelative;
    } cases[] = {
        {"a/b.txt", "a/b.txt"}, {"/etc/passwd", "etc/passwd"}, {"//x", "x"},      {"C:/Windows/x", "Windows/x"},
        {"c:x", "x"},           {"dir/", "dir"},               {"dir//", "dir"},  {"/", ""},
        {"1:x", "1:x"},         {"a\\b", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelativeEntryPath(c.m_pszName), c.m_pszRelative) << c.m_pszName;
    }
}

// A root target gets no doubled slash, and an empty relative path gives the target itself.
TEST(ExtractionPathsTest, DestinationsJoinTheTargetWithOneSeparator) {
    EXPECT_EQ(JoinTargetPath("/opt/Demo", "a/b.txt"), "/opt/Demo/a/b.txt");
    EXPECT_EQ(JoinTargetPath("/", "usr/x"), "/usr/x");
    EXPECT_EQ(JoinTargetPath("/opt/Demo", ""), "/opt/Demo");
}

// Only a segment that is exactly "..", between either kind of separator, counts. "...", "..a" and
// "a.." do not.
TEST(ExtractionPathsTest, OnlyWholeDotDotSegmentsCount) {
    const struct {
        const char* m_pszPath;
        bool m_bDotDot;
    } cases[] = {
        {"..", true},          {"../a", true},     {"a/..", true},     {"a/../b", true}, {"a\\..\\b", true},
        {"..a", false},        {"a..", false},     {"a/..b/c", false}, {"...", false},   {".", false},
        {"a/.../b", false},    {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasDotDotSegment(c.m_pszPath), c.m_bDotDot) << c.m_pszPath;
    }
}

// Absolute, backslash-rooted, drive-prefixed and dot-dot deploy paths all fall back to
// "license.txt". "..eula.txt" is only a name, so it is kept.
TEST(ExtractionPathsTest, LicencePathFallsBackWhenItWouldLeaveTheTarget) {
    const struct {
        const char* m_pszDeployPath;
        const char* m_pszRelative;
    } cases[] = {
        {"eula.txt", "eula.txt"},    {"doc\\eula.txt", "doc/eula.txt"}, {"/eula.txt", "license.txt"},
        {"\\eula.txt", "license.txt"}, {"D:eula.txt", "license.txt"},   {"..\\eula.txt", "license.txt"},
        {"a/../b.txt", "license.txt"}, {"..eula.txt", "..eula.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LicenseRelativePath(c.m_pszDeployPath), c.m_pszRelative) << c.m_pszDeployPath;
    }
}

// Targets are resolved from the link's folder, so "a/b/l" -> "../../c/d" climbs to the target's
// root and stays inside. An empty or absolute target is refused.
TEST(ExtractionPathsTest, LinkTargetsMustStayInsideWithoutClimbingBehindANamedSegment) {
    const struct {
        const char* m_pszLink;
        const char* m_pszTarget;
        bool m_bContained;
    } cases[] = {
        {"l", "file", true},
        {"l", ".", true},
        {"a/l", "..", true},
        {"a/b/l", "../../c/d", true},
        {"a/./l", "../x", true},
        {"l", "..", false},
        {"a/l", "../..", false},
        {"l", "/etc/passwd", false},
        {"l", "C:/x", false},
        {"l", "", false},
        {"a/l", "x/../..", false},
        {"a/l", "x/..", false},  // x may be a link to anywhere inside, ".." then climbs from there
        {"a/l", "../a/./f", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsContainedLinkTarget(c.m_pszLink, c.m_pszTarget), c.m_bContained)
            << c.m_pszLink << " -> " << c.m_pszTarget;
    }
}

// Only ASCII letters are lowered. The bytes of multi-byte UTF-8 characters pass through unchanged,
// so "ÄÖ" stays upper case.
TEST(ExtractionPathsTest, LowerCasingLeavesMultiByteCharactersAlone) {
    EXPECT_EQ(LowerCaseAscii("Extracting DIR/Grüße ÄÖ.TXT"), "extracting dir/grüße ÄÖ.txt");
    EXPECT_EQ(LowerCaseAscii("\xC3\x84"), "\xC3\x84");
}

}  // namespace
