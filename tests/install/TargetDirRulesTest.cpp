/*
 * Parameterised checks of the target-directory rules: how typed text is trimmed and judged, how a
 * leading tilde is expanded, when free space counts as enough, where free space is asked, and how
 * a path is cut back to its deepest existing part. Each suite feeds rows of a small struct through
 * one TEST_P, so a new case is a new row. The tilde rows run inside a CFakeEnvironment installed
 * through a CScopedEnvironment. The trimming-to-existing rows work on a real tree in a
 * CTempDirectory, and write '@' in their paths for that folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "FakePlatform.h"
#include "install/TargetDirRules.h"
#include "install/TrimToExistingPath.h"
#include "resources/ResourceIds.h"

namespace {

namespace fs = std::filesystem;

// '@' in a row stands for the test's own folder.
std::string Expand(const std::string& text, const fs::path& dir) {
    std::string expanded;
    for (const char c : text) {
        // Each '@' becomes the whole folder path and every other character is copied as it is:
        // with dir /tmp/t, "@/a/file" becomes "/tmp/t/a/file".
        expanded += c == '@' ? dir.string() : std::string(1, c);
    }
    return expanded;
}

// What the directory page and --target both make of a typed path: the
// trimmed text, and the message that refuses it (0: accepted).
struct CTypedCase {
    const char* m_pszTyped;
    const char* m_pszTrimmed;
    int m_nError;
};

class TypedTargetDir : public testing::TestWithParam<CTypedCase> {};

TEST_P(TypedTargetDir, IsTrimmedThenJudged) {
    std::string path = GetParam().m_pszTyped;
    // TrimTargetDir edits the string in place, so TargetDirTextError judges the trimmed text and
    // never the raw input.
    TrimTargetDir(path);
    EXPECT_EQ(path, GetParam().m_pszTrimmed);
    EXPECT_EQ(TargetDirTextError(path), GetParam().m_nError);
}

// The rows show that trimming removes surrounding white space and trailing slashes or backslashes
// but keeps a lone root ("///" becomes "/"). Blank text trims to empty and is refused as invalid.
// A bracketed placeholder is also refused as invalid. A path that does not start with '/' is
// refused as relative.
INSTANTIATE_TEST_SUITE_P(
    Paths, TypedTargetDir,
    testing::Values(CTypedCase{" /opt/demo/ ", "/opt/demo", 0}, CTypedCase{"/opt/demo\\\\", "/opt/demo", 0},
                    CTypedCase{"\t/opt/demo//\n", "/opt/demo", 0}, CTypedCase{"/", "/", 0},
                    CTypedCase{"///", "/", 0}, CTypedCase{"   ", "", IDS_ERR_DIR_INVALID},
                    CTypedCase{"", "", IDS_ERR_DIR_INVALID},
                    CTypedCase{"[MyDocuments]/Demo", "[MyDocuments]/Demo", IDS_ERR_DIR_INVALID},
                    CTypedCase{"Data/Demo", "Data/Demo", IDS_ERR_DIR_RELATIVE},
                    CTypedCase{"./x", "./x", IDS_ERR_DIR_RELATIVE}));

// "~" as a shell expands it, with HOME at /home/u and the user database
// knowing the caller (at /home/db) and "ann".
struct CTildeCase {
    const char* m_pszName;
    std::optional<std::string> m_home;
    const char* m_pszTyped;
    const char* m_pszExpanded;
};

class HomeDirectory : public testing::TestWithParam<CTildeCase> {};

TEST_P(HomeDirectory, LeadingTildeIsExpandedAsByAShell) {
    CFakeEnvironment environment;
    // HOME is set only when the row gives one; a std::nullopt row leaves it unset, so expansion
    // has to fall back to the user database.
    if (GetParam().m_home) {
        environment.m_variables["HOME"] = *GetParam().m_home;
    }
    // The /home/db entry stands for the caller. It is what the NoHome and EmptyHome rows expect
    // when HOME is unset or empty.
    environment.m_userHomes = {{"", "/home/db"}, {"ann", "/home/ann"}};
    const CScopedEnvironment scope(environment);
    std::string path = GetParam().m_pszTyped;
    ExpandHomeDirectory(path);
    EXPECT_EQ(path, GetParam().m_pszExpanded);
}

// A "~" that is alone or followed by '/' is replaced, and a trailing slash in HOME is not doubled:
// "/home/u/" with "~/inst" gives "/home/u/inst", and HOME "/" gives "/inst". "~ann" uses that
// user's home. An unknown user, or a tilde anywhere but the very first character, leaves the text
// as typed.
INSTANTIATE_TEST_SUITE_P(
    Paths, HomeDirectory,
    testing::Values(CTildeCase{"Alone", "/home/u", "~", "/home/u"},
                    CTildeCase{"WithPath", "/home/u", "~/inst", "/home/u/inst"},
                    CTildeCase{"HomeWithSlash", "/home/u/", "~/inst", "/home/u/inst"},
                    CTildeCase{"HomeIsRoot", "/", "~/inst", "/inst"},
                    CTildeCase{"NoHome", std::nullopt, "~/inst", "/home/db/inst"},
                    CTildeCase{"EmptyHome", "", "~/inst", "/home/db/inst"},
                    CTildeCase{"OtherUser", "/home/u", "~ann/inst", "/home/ann/inst"},
                    CTildeCase{"OtherUserAlone", "/home/u", "~ann", "/home/ann"},
                    CTildeCase{"UnknownUserStays", "/home/u", "~bob/inst", "~bob/inst"},
                    CTildeCase{"OnlyAtTheStart", "/home/u", "/opt/~/inst", "/opt/~/inst"},
                    CTildeCase{"NotAfterABlank", "/home/u", " ~/inst", " ~/inst"},
                    CTildeCase{"Absolute", "/home/u", "/opt/demo", "/opt/demo"}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

// The required size is signed and the free size unsigned; m_bEnough is the verdict expected from
// HasEnoughSpace.
struct CSpaceCase {
    std::int64_t m_nRequired;
    std::uint64_t m_nFree;
    bool m_bEnough;
};

class SpaceVerdict : public testing::TestWithParam<CSpaceCase> {};

TEST_P(SpaceVerdict, IsShortOnlyWhenBothAreKnownAndFreeIsNotLarger) {
    EXPECT_EQ(HasEnoughSpace(GetParam().m_nRequired, GetParam().m_nFree), GetParam().m_bEnough);
}

// A zero on either side counts as unknown and passes ({0,10} and {10,0} are true). Otherwise free
// must be strictly larger: {10,11} is true, {10,10} is false. -1 read as unsigned equals
// UINT64_MAX, so free space is not larger.
INSTANTIATE_TEST_SUITE_P(Sizes, SpaceVerdict,
                         testing::Values(CSpaceCase{0, 10, true}, CSpaceCase{10, 0, true}, CSpaceCase{10, 11, true},
                                         CSpaceCase{10, 10, false}, CSpaceCase{11, 10, false},
                                         // A negative count reads as unsigned, as the size text shows it.
                                         CSpaceCase{-1, UINT64_MAX, false}));

TEST(FreeSpace, IsAskedOfTheDeepestExistingFolderAndUnknownForRelativePaths) {
    const CTempDirectory dir;
    // The path does not exist yet, but the answer is still nonzero because the question goes to
    // its deepest existing folder. A relative path gives 0, the value that HasEnoughSpace treats
    // as unknown.
    EXPECT_GT(FreeSpaceFor((dir.Path() / "not/yet/there").string()), 0u);
    EXPECT_EQ(FreeSpaceFor("relative/path"), 0u);
}

struct CTrimCase {
    const char* m_pszPath;
    const char* m_pszTrimmed;
};

class TrimToExisting : public testing::TestWithParam<CTrimCase> {
protected:
    CTempDirectory m_dir;
};

TEST_P(TrimToExisting, StopsAtTheDeepestExistingPart) {
    // The tree holds only @/a as a folder and @/a/file as a regular file, so every longer row path
    // has a part that is missing.
    fs::create_directories(m_dir.Path() / "a");
    std::ofstream(m_dir.Path() / "a/file") << "x";
    std::string path = Expand(GetParam().m_pszPath, m_dir.Path());
    TrimToExistingPath(path);
    EXPECT_EQ(path, Expand(GetParam().m_pszTrimmed, m_dir.Path()));
}

// Existing paths stay whole. "@/a/file/below" stops at the file. "@/a/b/c/d" loses all three
// missing levels. A missing top folder falls back to "/". A relative or empty path becomes empty.
INSTANTIATE_TEST_SUITE_P(Paths, TrimToExisting,
                         testing::Values(CTrimCase{"@/a", "@/a"}, CTrimCase{"@/a/file", "@/a/file"},
                                         CTrimCase{"@/a/file/below", "@/a/file"},
                                         CTrimCase{"@/a/b/c/d", "@/a"}, CTrimCase{"/no-such-top-folder/x", "/"},
                                         CTrimCase{"no-such-relative/x", ""}, CTrimCase{"", ""}));

} // namespace
