/*
 * Tests the system folder source on an XDG desktop, with HOME pointing at a fresh temporary folder
 * through a fake environment. User folders come from user-dirs.dirs, found under XDG_CONFIG_HOME
 * or ".config", or else from default names below HOME. Applications come from XDG_DATA_HOME or
 * ".local/share". A folder is reported only when its directory exists, and Windows-only folders
 * always fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FakePlatform.h"
#include "FolderSource.h"

namespace {
// The system's folder source over a fake home directory.
class XdgFolderSource : public testing::Test {
protected:
    XdgFolderSource() { m_environment.m_variables["HOME"] = m_home.Path().string(); }

    // Returns the absolute path as a string, for comparison with what GetFolder reports.
    std::string MakeDirectory(const std::string& relative) {
        std::filesystem::create_directories(m_home / relative);
        return m_home / relative;
    }

    void WriteUserDirs(const std::string& directory, const std::string& text) {
        std::filesystem::create_directories(m_home / directory);
        std::ofstream(m_home / (directory + "/user-dirs.dirs")) << text;
    }

    // The "untouched" sentinel checks that a failing GetFolder leaves its output argument
    // unchanged.
    std::optional<std::string> Folder(int folder) const {
        std::string path = "untouched";
        if (!GetFolderSource().GetFolder(folder, path)) {
            EXPECT_EQ(path, "untouched");
            return std::nullopt;
        }
        return path;
    }

    CTempDirectory m_home;
    CFakeEnvironment m_environment;
    CScopedEnvironment m_scopedEnvironment{m_environment};
};

TEST_F(XdgFolderSource, UserFoldersDefaultBelowHomeWhenTheyExist) {
    const std::pair<int, const char*> defaults[] = {{FolderPersonal, "Documents"},
                                                    {FolderDesktopDirectory, "Desktop"},
                                                    {FolderMyMusic, "Music"},
                                                    {FolderMyVideo, "Videos"},
                                                    {FolderMyPictures, "Pictures"}};
    // Each folder is missing until its default directory is created, then found at that path.
    for (const auto& [folder, name] : defaults) {
        EXPECT_EQ(Folder(folder), std::nullopt) << name;
        const std::string expected = MakeDirectory(name);
        EXPECT_EQ(Folder(folder), expected) << name;
    }
}

TEST_F(XdgFolderSource, UserDirsFileNamesTheFolders) {
    const std::string documents = MakeDirectory("My Docs");
    const std::string music = MakeDirectory("elsewhere/Music \"x\"");
    // "$HOME/Old" names no directory, so the indented second line is what yields the documents
    // folder. The music line checks that an absolute path with escaped quotes is unescaped.
    // "relative/Videos" is never created, so videos come from the default "Videos" below home.
    WriteUserDirs(".config", "# written by xdg-user-dirs-update\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                             "  XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
                             "XDG_MUSIC_DIR=\"" + m_home / "elsewhere/Music \\\"x\\\"" + "\"\n"
                             "XDG_VIDEOS_DIR=\"relative/Videos\"\n");
    MakeDirectory("Videos");
    EXPECT_EQ(Folder(FolderPersonal), documents);
    EXPECT_EQ(Folder(FolderMyMusic), music);
    EXPECT_EQ(Folder(FolderMyVideo), m_home / "Videos");
}

// No file exists under ".config" here, so the desktop can only be found through XDG_CONFIG_HOME.
TEST_F(XdgFolderSource, ConfigHomeVariableLocatesUserDirs) {
    const std::string desktop = MakeDirectory("Schreibtisch");
    WriteUserDirs("cfg", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    m_environment.m_variables["XDG_CONFIG_HOME"] = m_home / "cfg";
    EXPECT_EQ(Folder(FolderDesktopDirectory), desktop);
}

// Once set, XDG_DATA_HOME wins even though the standard ".local/share/applications" still exists.
TEST_F(XdgFolderSource, ApplicationsFolderFollowsDataHome) {
    EXPECT_EQ(Folder(FolderPrograms), std::nullopt);
    const std::string standard = MakeDirectory(".local/share/applications");
    EXPECT_EQ(Folder(FolderPrograms), standard);
    const std::string custom = MakeDirectory("data/applications");
    m_environment.m_variables["XDG_DATA_HOME"] = m_home / "data";
    EXPECT_EQ(Folder(FolderPrograms), custom);
}

// Without HOME even an existing "Documents" is not reported.
TEST_F(XdgFolderSource, WithoutHomeUserFoldersFail) {
    MakeDirectory("Documents");
    m_environment.m_variables.erase("HOME");
    EXPECT_EQ(Folder(FolderPersonal), std::nullopt);
    EXPECT_EQ(Folder(FolderPrograms), std::nullopt);
}

TEST_F(XdgFolderSource, WindowsOnlyFoldersAlwaysFail) {
    // 0 and 99 check that numbers outside the known folders fail too.
    for (const int folder : std::initializer_list<int>{FolderWindows, FolderSystem, FolderCommonDocuments, FolderCommonDesktopDirectory,
                       FolderCommonMusic, FolderCommonVideo, FolderCommonPictures, 0, 99}) {
        EXPECT_EQ(Folder(folder), std::nullopt) << folder;
    }
    // The source still counts as available even though these lookups fail.
    EXPECT_TRUE(GetFolderSource().IsAvailable());
}

TEST_F(XdgFolderSource, FixedFoldersOnlyWhenTheyExist) {
    const std::pair<int, const char*> fixed[] = {{FolderProgramFiles, "/opt"},
                                                 {FolderCommonPrograms, "/usr/local/share/applications"}};
    for (const auto& [folder, path] : fixed) {
        // These paths are on the real machine, so the expected value depends on whether they exist
        // there.
        const auto expected = std::filesystem::is_directory(path) ? std::optional<std::string>(path) : std::nullopt;
        EXPECT_EQ(Folder(folder), expected) << path;
    }
}
}  // namespace
