/*
 * Checks the system file system and environment services, reached through GetFileSystem and
 * GetEnvironment, against the real machine. It also checks that CScopedEnvironment puts a fake
 * environment in place only for its scope, and it tests the project path helpers.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Environment.h"
#include "FakePlatform.h"
#include "FileSystem.h"
#include "Paths.h"

namespace {
TEST(SystemFileSystem, AnswersForFilesDirectoriesAndNothing) {
    CTempDirectory root;
    std::ofstream(root / "file") << "x";
    const struct {
        std::string m_strPath;
        bool m_bExists;
        bool m_bDirectory;
    } cases[] = {{root.Path().string(), true, true}, {root / "file", true, false}, {root / "none", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileSystem().PathExists(c.m_strPath), c.m_bExists) << c.m_strPath;
        EXPECT_EQ(GetFileSystem().IsDirectory(c.m_strPath), c.m_bDirectory) << c.m_strPath;
    }
}

TEST(SystemFileSystem, CreateDirectoryFailsWhenSomethingIsThere) {
    CTempDirectory root;
    EXPECT_TRUE(GetFileSystem().CreateDirectory(root / "d"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "d"));
    // Creating an existing folder fails, as does one whose parent is missing: no parents are made.
    EXPECT_FALSE(GetFileSystem().CreateDirectory(root / "d"));
    EXPECT_FALSE(GetFileSystem().CreateDirectory(root / "missing/d"));
}

TEST(SystemFileSystem, FreeDiskSpaceOfAnExistingPathOnly) {
    CTempDirectory root;
    // 12345 is a marker: a failed call must leave the output untouched.
    std::uint64_t bytes = 12345;
    ASSERT_TRUE(GetFileSystem().GetFreeDiskSpace(root.Path().string(), bytes));
    EXPECT_GT(bytes, 0U);
    EXPECT_LE(bytes, std::filesystem::space(root.Path()).capacity);
    bytes = 12345;
    EXPECT_FALSE(GetFileSystem().GetFreeDiskSpace(root / "none", bytes));
    EXPECT_EQ(bytes, 12345U);
}

TEST(SystemEnvironment, ReportsCurrentDirectoryAndVariables) {
    std::string directory;
    ASSERT_TRUE(GetEnvironment().GetCurrentDirectory(directory));
    EXPECT_EQ(directory, std::filesystem::current_path().string());
    std::string value;
    ::setenv("SFX_TEST_VARIABLE", "", 1);
    EXPECT_TRUE(GetEnvironment().GetVariable("SFX_TEST_VARIABLE", value));
    EXPECT_EQ(value, "");
    ::unsetenv("SFX_TEST_VARIABLE");
    EXPECT_FALSE(GetEnvironment().GetVariable("SFX_TEST_VARIABLE", value));
}

// Home directories come from the user database, not from HOME: the
// calling user's by number, any user's by name, nothing for an unknown one.
TEST(SystemEnvironment, HomeDirectoriesComeFromTheUserDatabase) {
    const passwd* pSelf = getpwuid(getuid());
    ASSERT_NE(pSelf, nullptr);
    const std::string strName = pSelf->pw_name;
    const std::string strHome = pSelf->pw_dir;
    std::string home;
    // An empty name asks for the calling user's home.
    ASSERT_TRUE(GetEnvironment().GetUserHome("", home));
    EXPECT_EQ(home, strHome);
    home.clear();
    ASSERT_TRUE(GetEnvironment().GetUserHome(strName, home));
    EXPECT_EQ(home, strHome);
    EXPECT_FALSE(GetEnvironment().GetUserHome("no-such-user-here", home));
}

TEST(PlatformServices, ScopedOverrideRestoresThePreviousService) {
    CFakeEnvironment outer;
    outer.m_currentDirectory = "/outer";
    CFakeEnvironment inner;
    inner.m_currentDirectory = "/inner";
    std::string directory;
    {
        // Scopes nest: leaving the inner one brings back the outer fake, not the system service.
        CScopedEnvironment scopedOuter(outer);
        {
            CScopedEnvironment scopedInner(inner);
            ASSERT_TRUE(GetEnvironment().GetCurrentDirectory(directory));
            EXPECT_EQ(directory, "/inner");
        }
        ASSERT_TRUE(GetEnvironment().GetCurrentDirectory(directory));
        EXPECT_EQ(directory, "/outer");
    }
    // With both scopes closed, SetEnvironment(nullptr) must return nullptr, so no fake stayed in
    // place.
    EXPECT_EQ(SetEnvironment(nullptr), nullptr);
}

TEST(Paths, ProjectPathsUseSlashAndRelativeMeansNoLeadingSlash) {
    // Backslashes become slashes and everything else is kept, including the leading dot.
    std::string path = ".\\Demo\\bin/x";
    NormalizeProjectPath(path);
    EXPECT_EQ(path, "./Demo/bin/x");
    // Only a leading slash makes a path absolute, so an empty path and C:/a both count as
    // relative.
    const std::pair<const char*, bool> cases[] = {{"/", false}, {"/a", false}, {"a/b", true}, {"", true}, {"./a", true}, {"C:/a", true}};
    for (const auto& [text, relative] : cases) {
        EXPECT_EQ(IsRelativePath(text), relative) << text;
    }
}
}  // namespace
