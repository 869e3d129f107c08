/*
 * Tests ExpandTargetDir, which rewrites a target directory string in place, and
 * CreateDirectoryPath, which makes the folders a path needs. ExpandTargetDir trims the text and
 * expands a leading "./" or "[Name]" macro from the current directory, the folder source or the
 * temp variables. It returns false whenever it had to fall back to a substitute folder. The
 * fixture installs a fake environment, folder source and directory set, so every expected path is
 * fixed. The CreateDirectoryPath tests work on real folders below a fresh temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "CaseName.h"
#include "FakePlatform.h"
#include "TargetPaths.h"

namespace {
// One table row; m_pszName names the generated test through CCaseName, and m_bResult is the return
// value ExpandTargetDir must give.
struct CExpandCase {
    const char* m_pszName;
    std::string m_strInput;
    std::string m_strExpected;
    bool m_bResult;
};

// Current directory "/work", TEMP set, program files and documents known.
class ExpandTargetDirTest : public testing::Test {
protected:
    // TEMP names "/home/u/tmp", which is in m_directories, so "[Temp]" resolves without a fallback
    // unless a test replaces the variables.
    ExpandTargetDirTest() {
        m_environment.m_variables["TEMP"] = "/home/u/tmp";
        m_folders.m_folders = {{FolderProgramFiles, "/srv/programs"}, {FolderPersonal, "/home/u/Documents"}};
    }

    // The input is copied because ExpandTargetDir edits its argument. Both the return value and
    // the edited text are checked, and each failure message names the original input.
    void Check(const std::string& input, const std::string& expected, bool result) {
        std::string path = input;
        EXPECT_EQ(ExpandTargetDir(path), result) << "input: '" << input << "'";
        EXPECT_EQ(path, expected) << "input: '" << input << "'";
    }

    CFakeEnvironment m_environment;
    CFakeFolderSource m_folders;
    // Only these paths count as existing folders. "/a", "/b" and "/c" serve the temp-variable
    // test, and any path not listed, such as "/missing", is treated as absent.
    CFakeDirectories m_directories{{"/home/u/tmp", "/a", "/b", "/c"}};
    // The scoped objects are declared after the fakes they install, so they are built after them
    // and destroyed before them.
    CScopedEnvironment m_scopedEnvironment{m_environment};
    CScopedFolderSource m_scopedFolders{m_folders};
};

class ExpandTargetDirCases : public ExpandTargetDirTest, public testing::WithParamInterface<CExpandCase> {};

TEST_P(ExpandTargetDirCases, Expands) { Check(GetParam().m_strInput, GetParam().m_strExpected, GetParam().m_bResult); }

// Every result, even one left unexpanded, has its backslashes turned into slashes. Macro names
// match only in exact case and only at the start. A false result means the current directory stood
// in for an unknown folder, as in "[Windows]\\x" becoming "/work/x".
const CExpandCase kStandardCases[] = {
    {"EmptyIsCurrentDirectory", "", "/work", true},
    {"BlankIsCurrentDirectory", " \t ", "/work", true},
    {"DotSlash", "./Demo", "/work/Demo", true},
    {"DotBackslash", ".\\Demo", "/work/Demo", true},
    {"DotSlashAlone", "./", "/work/", true},
    {"TrimmedBeforeMacro", "  ./Demo \t", "/work/Demo", true},
    {"ProgFilesWithSeparator", "[ProgFiles]/Tools", "/srv/programs/Tools", true},
    {"ProgFilesWithBackslash", "[ProgFiles]\\Tools", "/srv/programs/Tools", true},
    {"ProgFilesWithoutSeparator", "[ProgFiles]Tools", "/srv/programs/Tools", true},
    {"ProgFilesAlone", "[ProgFiles]", "/srv/programs/", true},
    {"MyDocuments", "[MyDocuments]\\Demo", "/home/u/Documents/Demo", true},
    {"Temp", "[Temp]\\Demo", "/home/u/tmp/Demo", true},
    {"TempWithoutSeparator", "[Temp]Demo", "/home/u/tmp/Demo", true},
    {"MissingFolderIsCurrentDirectory", "[Windows]\\x", "/work/x", false},
    {"MissingCommonFolder", "[CommonDocuments]x", "/work/x", false},
    {"WrongCaseLeftAlone", "[windows]\\x", "[windows]/x", true},
    {"UnknownNameLeftAlone", "[Foo]\\x", "[Foo]/x", true},
    {"MacroNotAtStartLeftAlone", "/data/[Windows]/x", "/data/[Windows]/x", true},
    {"RelativeLeftAlone", "Data\\x", "Data/x", true},
    {"AbsoluteLeftAlone", "/data", "/data", true},
    {"DotAloneLeftAlone", ".", ".", true},
    {"ParentLeftAlone", "../x", "../x", true},
};

INSTANTIATE_TEST_SUITE_P(Standard, ExpandTargetDirCases, testing::ValuesIn(kStandardCases),
                         CCaseName());

// Each pass leaves the folder source knowing only one number. An expansion to "/folderN/x"
// therefore shows that the macro asked for exactly that number.
TEST_F(ExpandTargetDirTest, EveryFolderMacroAsksItsFolder) {
    const std::pair<const char*, int> macros[] = {
        {"[Windows]", 36},         {"[WinSystem]", 37},         {"[ProgFiles]", 38},
        {"[MyDocuments]", 5},      {"[MyDesktop]", 16},         {"[MyStartMenuProgs]", 2},
        {"[MyMusic]", 13},         {"[MyVideo]", 14},           {"[MyPictures]", 39},
        {"[CommonDocuments]", 46}, {"[CommonDesktop]", 25},     {"[CommonStartMenuProgs]", 23},
        {"[CommonMusic]", 53},     {"[CommonVideo]", 55},       {"[CommonPictures]", 54},
    };
    for (const auto& [macro, number] : macros) {
        m_folders.m_folders = {{number, "/folder" + std::to_string(number)}};
        Check(std::string(macro) + "/x", "/folder" + std::to_string(number) + "/x", true);
    }
}

// With the service down, a user folder falls back to the current directory but "[ProgFiles]" falls
// back to "/opt", and both report false.
TEST_F(ExpandTargetDirTest, FolderServiceUnavailableUsesSubstitutes) {
    m_folders.m_bAvailable = false;
    Check("[MyDocuments]\\Demo", "/work/Demo", false);
    Check("[ProgFiles]\\Demo", "/opt/Demo", false);
}

TEST_F(ExpandTargetDirTest, MissingProgramFilesFallsBackToOpt) {
    m_folders.m_folders.clear();
    Check("[ProgFiles]/Demo", "/opt/Demo", false);
}

// The variables are tried in the order TEMP, TMP, TMPDIR, skipping empty values and values whose
// folder is absent. A trailing slash is kept, so "/a/" gives "/a//Demo". When none qualifies,
// "/tmp" is used with a false result even though it is not among the fake directories.
TEST_F(ExpandTargetDirTest, TempVariablesInOrderThenFallback) {
    struct {
        std::map<std::string, std::string> m_variables;
        const char* m_pszExpected;
        bool m_bResult;
    } const cases[] = {
        {{{"TEMP", "/a"}, {"TMP", "/b"}, {"TMPDIR", "/c"}}, "/a/Demo", true},
        {{{"TMP", "/b"}, {"TMPDIR", "/c"}}, "/b/Demo", true},
        {{{"TEMP", ""}, {"TMP", ""}, {"TMPDIR", "/c"}}, "/c/Demo", true},
        {{{"TEMP", "/a/"}}, "/a//Demo", true},
        {{}, "/tmp/Demo", false},
        {{{"TEMP", ""}, {"TMPDIR", ""}}, "/tmp/Demo", false},
        // A variable counts only when its folder exists.
        {{{"TEMP", "/missing"}, {"TMP", "/b"}}, "/b/Demo", true},
        {{{"TEMP", "/missing"}}, "/tmp/Demo", false},
    };
    for (const auto& c : cases) {
        m_environment.m_variables = c.m_variables;
        Check("[Temp]/Demo", c.m_pszExpected, c.m_bResult);
    }
}

// With "/" as current directory, "./Demo" must give "/Demo", not "//Demo". A failed macro lookup
// on the bare "[MyMusic]" gives "/" as well.
TEST_F(ExpandTargetDirTest, RootCurrentDirectoryJoinsWithoutDoubleSeparator) {
    m_environment.m_currentDirectory = "/";
    Check(".\\Demo", "/Demo", true);
    Check("./", "/", true);
    Check("", "/", true);
    m_folders.m_bAvailable = false;
    Check("[MyMusic]", "/", false);
}

// Without a current directory, relative input is kept as it is and the result is false. Empty
// input becomes "." rather than staying empty, while an absolute path still succeeds.
TEST_F(ExpandTargetDirTest, UnknownCurrentDirectoryLeavesRelativePathAndFails) {
    m_environment.m_currentDirectory.reset();
    Check("./Demo", "./Demo", false);
    Check("", ".", false);
    Check("/data", "/data", true);
}

// Real directories below a fresh temporary folder.
class CreateDirectoryPathTest : public testing::Test {
protected:
    CTempDirectory m_root;
};

TEST_F(CreateDirectoryPathTest, CreatesEveryLevelEndingInSeparator) {
    EXPECT_TRUE(CreateDirectoryPath(m_root / "A/B/"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "A"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "A/B"));
}

TEST_F(CreateDirectoryPathTest, NeverCreatesTheLastElement) {
    EXPECT_TRUE(CreateDirectoryPath(m_root / "A/B/file.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "A/B"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "A/B/file.txt"));
}

// The result tells whether the deepest folder was newly made, so an existing "A/B" gives false.
TEST_F(CreateDirectoryPathTest, ExistingDeepestLevelGivesFalse) {
    std::filesystem::create_directories(m_root / "A/B");
    EXPECT_FALSE(CreateDirectoryPath(m_root / "A/B/"));
}

// Here only "B" is new, and that is enough for true.
TEST_F(CreateDirectoryPathTest, ExistingUpperLevelsDoNotCount) {
    std::filesystem::create_directories(m_root / "A");
    EXPECT_TRUE(CreateDirectoryPath(m_root / "A/B/"));
}

// The file "F" blocks creating "F/B", so the call fails.
TEST_F(CreateDirectoryPathTest, FileInTheWayGivesFalse) {
    std::ofstream(m_root / "F") << "x";
    EXPECT_FALSE(CreateDirectoryPath(m_root / "F/B/"));
}

// Without any "/" there is no folder part, so nothing is created in the working directory and the
// empty string fails too.
TEST_F(CreateDirectoryPathTest, PathWithoutSeparatorCreatesNothing) {
    EXPECT_FALSE(CreateDirectoryPath("sfx-no-separator"));
    EXPECT_FALSE(CreateDirectoryPath(""));
    EXPECT_FALSE(std::filesystem::exists("sfx-no-separator"));
}

// A backslash is an ordinary name character here, so "A\\B" is made as a single folder and no "A"
// appears.
TEST_F(CreateDirectoryPathTest, OnlySlashSeparatesLevels) {
    EXPECT_TRUE(CreateDirectoryPath(m_root / "A\\B/"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "A\\B"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "A"));
}
}  // namespace
