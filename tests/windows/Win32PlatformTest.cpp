// The win32 platform folder, against the real system under Wine.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "Environment.h"
#include "FakePlatform.h"
#include "FileResource.h"
#include "FileSystem.h"
#include "FolderSource.h"
#include "LibraryLoading.h"
#include "Paths.h"
#include "ProgramFile.h"
#include "ShellOpener.h"
#include "SystemServices.h"
#include "TextEncoding.h"
#include "Win32TestSupport.h"

namespace {
namespace fs = std::filesystem;
using namespace Win32Test;

TEST(Win32Paths, RelativeAsTheShellJudgesIt) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Data", false}, {"C:", false},          {"c:relative", false}, {"\\Data", false},
        {"\\\\server\\share", false}, {"Data\\x", true}, {".\\x", true},     {"", true},
        {"[MyDocuments]\\x", true},
    };
    for (const auto& [path, relative] : cases) {
        EXPECT_EQ(IsRelativePath(path), relative) << path;
    }
}

TEST(Win32Paths, ProjectPathsTakeBackslashes) {
    std::string path = "Data/Sub\\x/";
    NormalizeProjectPath(path);
    EXPECT_EQ(path, "Data\\Sub\\x\\");
    EXPECT_EQ(kPathSeparator, '\\');
    EXPECT_EQ(kMaxPath, 260u);
}

// The wide values are set for this test only: each CScopedVariable restores or removes its
// variable when the test ends, so the process environment is left as it was.
TEST(Win32Environment, ReadsVariablesInUtf8AndTreatsOverlongOnesAsMissing) {
    IEnvironment& environment = SystemEnvironment();
    // The value mixes non-ASCII characters, so the comparison below checks that GetVariable
    // converts the wide value into UTF-8.
    const CScopedVariable set(L"SFX_TEST_VALUE", L"C:\\Zo\u00eb\\\u65e5\u672c");
    const CScopedVariable empty(L"SFX_TEST_EMPTY", L"");
    // A value of exactly kMaxPath characters already counts as too long: GetVariable fails just as
    // it does for a variable that is not set.
    const std::wstring overlong(kMaxPath, L'x');
    const CScopedVariable longValue(L"SFX_TEST_LONG", overlong.c_str());
    // Passing nullptr removes the variable, so this name is surely unset while the test runs.
    const CScopedVariable unset(L"SFX_TEST_UNSET", nullptr);

    // One string is reused for every call; the empty variable must still succeed and must leave it
    // empty rather than holding the previous value.
    std::string value;
    ASSERT_TRUE(environment.GetVariable("SFX_TEST_VALUE", value));
    EXPECT_EQ(value, "C:\\Zo\xc3\xab\\\xe6\x97\xa5\xe6\x9c\xac");
    ASSERT_TRUE(environment.GetVariable("SFX_TEST_EMPTY", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(environment.GetVariable("SFX_TEST_LONG", value));
    EXPECT_FALSE(environment.GetVariable("SFX_TEST_UNSET", value));
}

TEST(Win32Environment, CurrentDirectoryHasItsDriveAndKeepsTheRootBackslash) {
    CTempDirectory directory;
    std::string current;
    {
        // The inner scope restores the old current directory before the root case runs, and before
        // CTempDirectory removes its folder.
        const CScopedCurrentDirectory scope(directory.Path());
        ASSERT_TRUE(SystemEnvironment().GetCurrentDirectory(current));
        EXPECT_EQ(FromUtf8(current), directory.Path());
        // A ':' as the second character shows a drive-qualified path rather than a UNC or relative
        // one.
        EXPECT_EQ(current[1], ':');
    }
    // At a drive root the trailing backslash must stay: "C:" alone names the drive's current
    // directory, not its root.
    const CScopedCurrentDirectory root(L"C:\\");
    ASSERT_TRUE(SystemEnvironment().GetCurrentDirectory(current));
    EXPECT_EQ(current, "C:\\");
}

TEST(Win32FileSystem, CreatesAndFindsDirectoriesWithNonAsciiNames) {
    CTempDirectory directory;
    IFileSystem& fileSystem = SystemFileSystem();
    // The name is built in UTF-8 and checked through the wide std::filesystem path, so both
    // directions of the conversion must agree.
    const std::string path = Utf8(directory.Path()) + "\\Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac";
    EXPECT_FALSE(fileSystem.PathExists(path));
    ASSERT_TRUE(fileSystem.CreateDirectory(path));
    EXPECT_TRUE(fs::is_directory(directory.Path() / L"Zo\u00eb \u65e5\u672c"));
    // CreateDirectory returns false for a folder that is already there, so a caller can tell a
    // folder it made from one it found.
    EXPECT_FALSE(fileSystem.CreateDirectory(path)) << "an existing directory is not created again";
    EXPECT_TRUE(fileSystem.IsDirectory(path));
    // The target resolves names against its own root, so a bare entry name finds the new folder.
    const std::unique_ptr<ITargetDirectory> target = fileSystem.OpenTargetDirectory(Utf8(directory.Path()));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetPathKind("Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac"), EPathKind::Directory);
    // A byte sequence that is not valid UTF-8 makes CreateDirectory fail.
    EXPECT_FALSE(fileSystem.CreateDirectory(Utf8(directory.Path()) + "\\bad\xff")) << "not UTF-8";
}

TEST(Win32FileSystem, FreeSpaceOfAnExistingFolderAndNoneOfAMissingDrive) {
    CTempDirectory directory;
    std::uint64_t free = 0;
    ASSERT_TRUE(SystemFileSystem().GetFreeDiskSpace(Utf8(directory.Path()), free));
    EXPECT_GT(free, 0u);
    // Wine maps C: and Z:; no drive letter near the end of the alphabet.
    EXPECT_FALSE(SystemFileSystem().GetFreeDiskSpace("Q:\\", free));
}

// The target directory of an extraction in a fresh folder.
class Win32TargetDirectory : public testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse: the folder exists before
    // OpenTargetDirectory runs, and m_target releases its handles before CTempDirectory deletes
    // the folder.
    CTempDirectory m_directory;
    std::unique_ptr<ITargetDirectory> m_target = SystemFileSystem().OpenTargetDirectory(Utf8(m_directory.Path()));
};

TEST_F(Win32TargetDirectory, WrittenFileGetsTheEntryTimeAndReadOnlyAttribute) {
    ASSERT_NE(m_target, nullptr);
    const fs::path path = m_directory.Path() / "file.txt";
    // lastWrite is in seconds since the Unix epoch.
    const std::int64_t lastWrite = 1'000'000'000;  // 2001-09-09 01:46:40 UTC
    {
        const std::unique_ptr<IWritableFile> file = m_target->CreateFile("file.txt");
        ASSERT_NE(file, nullptr);
        const std::uint8_t bytes[] = {'a', 'b', 'c'};
        ASSERT_TRUE(file->Write(bytes));
        // 0444 is a Unix mode without a write bit; SetAttributes turns the missing write
        // permission into FILE_ATTRIBUTE_READONLY and also sets the last write time.
        EXPECT_TRUE(file->SetAttributes(0444, lastWrite));
        ASSERT_TRUE(file->Close());
    }
    EXPECT_EQ(fs::file_size(path), 3u);
    EXPECT_NE(Attributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    // FILETIME splits its 64-bit count of 100-nanosecond intervals into two 32-bit halves; joining
    // them gives the raw count.
    const auto ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    // 116444736000000000 is the well-known number of 100 ns ticks from the FILETIME epoch of 1601
    // to the Unix epoch. Each second adds 10,000,000 ticks, so lastWrite becomes that offset plus
    // 10,000,000 × lastWrite.
    EXPECT_EQ(ticks, 116444736000000000ULL + 10'000'000ULL * 1'000'000'000ULL);

    // A writable entry leaves the file writable.
    {
        const std::unique_ptr<IWritableFile> file = m_target->CreateFile("writable.txt");
        ASSERT_NE(file, nullptr);
        // 0644 keeps the owner's write bit, so no read-only attribute may be set.
        EXPECT_TRUE(file->SetAttributes(0644, lastWrite));
        ASSERT_TRUE(file->Close());
    }
    EXPECT_EQ(Attributes(m_directory.Path() / "writable.txt") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Win32TargetDirectory, CreatesOnlyNewFilesAndNeverADevice) {
    ASSERT_NE(m_target, nullptr);
    std::ofstream(m_directory.Path() / "old.txt", std::ios::binary) << "old content";
    // CreateFile only makes new files: an existing name yields nullptr and its old content is left
    // alone.
    EXPECT_EQ(m_target->CreateFile("old.txt"), nullptr);
    // A hostile entry name can be a device name in any folder.
    EXPECT_EQ(m_target->CreateFile("NUL"), nullptr);
    // Adding an extension to a device name still names the device, so "con.txt" is refused like
    // "NUL".
    EXPECT_EQ(m_target->CreateFile("con.txt"), nullptr);
    EXPECT_EQ(m_target->CreateFile(""), nullptr);
    // A parent reference would leave the target. It must be refused, and the check below confirms
    // that nothing appeared beside the temporary folder.
    EXPECT_EQ(m_target->CreateFile("..\\escape.txt"), nullptr);
    // CreateFile does not make missing intermediate folders; that is the job of CreateFolders.
    EXPECT_EQ(m_target->CreateFile("missing\\file.txt"), nullptr) << "the folder must exist";
    EXPECT_FALSE(fs::exists(m_directory.Path().parent_path() / "escape.txt"));
}

TEST_F(Win32TargetDirectory, CreatesFoldersAndRemembersWhichItMade) {
    ASSERT_NE(m_target, nullptr);
    fs::create_directory(m_directory.Path() / "existing");
    // CreateFolders makes every missing level, here "new" and "deeper" under a folder that already
    // exists.
    EXPECT_TRUE(m_target->CreateFolders("existing\\new\\deeper"));
    EXPECT_TRUE(fs::is_directory(m_directory.Path() / "existing" / "new" / "deeper"));
    // WasCreatedHere is true only for folders this target made, so the folder that was already
    // there reports false.
    EXPECT_FALSE(m_target->WasCreatedHere("existing"));
    EXPECT_TRUE(m_target->WasCreatedHere("existing\\new\\deeper"));
    std::ofstream(m_directory.Path() / "file") << "x";
    // A path running through a regular file cannot become folders, so CreateFolders fails.
    EXPECT_FALSE(m_target->CreateFolders("file\\below")) << "a file is no folder";
    EXPECT_EQ(m_target->GetPathKind("existing\\new"), EPathKind::Directory);
    EXPECT_EQ(m_target->GetPathKind("file"), EPathKind::File);
    // A path through a file names nothing, so GetPathKind reports None rather than File.
    EXPECT_EQ(m_target->GetPathKind("file\\below"), EPathKind::None);
    // SetDirectoryMode succeeds on a folder and fails on a file.
    EXPECT_TRUE(m_target->SetDirectoryMode("existing", 0700));
    EXPECT_FALSE(m_target->SetDirectoryMode("file", 0700));
}

TEST_F(Win32TargetDirectory, ReplacesAndRemovesReadOnlyAndHiddenFilesButNoDirectory) {
    ASSERT_NE(m_target, nullptr);
    // Each of these attributes, alone or combined, can make a plain overwrite or delete fail on
    // Windows. ReplaceFile and RemoveFile must get past every one of them.
    const DWORD attributes[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN,
                                FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    const fs::path path = m_directory.Path() / "protected.txt";
    const std::uint8_t text[] = {'n', 'e', 'w'};
    for (const DWORD attribute : attributes) {
        std::ofstream(path) << "old content";
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attribute));
        EXPECT_TRUE(m_target->ReplaceFile("protected.txt", text)) << attribute;
        EXPECT_EQ(fs::file_size(path), 3u) << attribute;
        // The attribute is set again so that RemoveFile also meets the protected state, whatever
        // attributes ReplaceFile left behind.
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attribute));
        EXPECT_TRUE(m_target->RemoveFile("protected.txt")) << attribute;
        EXPECT_FALSE(fs::exists(path)) << attribute;
    }
    fs::create_directory(m_directory.Path() / "folder");
    // RemoveFile removes files only: a folder is refused and stays, and a missing name fails.
    EXPECT_FALSE(m_target->RemoveFile("folder"));
    EXPECT_TRUE(fs::is_directory(m_directory.Path() / "folder"));
    EXPECT_FALSE(m_target->RemoveFile("missing"));
    // Only "folder" may remain. A count of one shows that every protected file was removed and
    // that ReplaceFile left no temporary copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_directory.Path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

// Every folder on the way to one that the handle holds is held without
// delete sharing: nobody can rename it away (out of the target) while the
// files below it are written.
TEST_F(Win32TargetDirectory, HeldFoldersCannotBeRenamedAwayUntilTheHandleGoes) {
    ASSERT_NE(m_target, nullptr);
    ASSERT_TRUE(m_target->CreateFolders("held\\sub"));
    const fs::path held = m_directory.Path() / "held";
    // The destination lies outside the target, beside the temporary folder, under a name derived
    // from it so that it cannot clash.
    const fs::path away = m_directory.Path().parent_path() / (m_directory.Path().filename().wstring() + L"-away");
    for (const fs::path& folder : {held, held / "sub"}) {
        // Both the top folder and its child are held, so each rename must fail with a sharing
        // violation and not with some other error.
        EXPECT_FALSE(MoveFileExW(folder.c_str(), away.c_str(), 0)) << folder;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << folder;
    }
    // Dropping the target closes its folder handles; only after that must the same rename succeed.
    m_target.reset();
    ASSERT_TRUE(MoveFileExW(held.c_str(), away.c_str(), 0));
    // The moved tree now lies outside the temporary folder, so it has to be removed here.
    fs::remove_all(away);
}

// The file calls take parts of paths that Windows cannot hold as written
// as nothing: no file stream, no device or trailing-dot name is made.
TEST_F(Win32TargetDirectory, PartsThatWindowsCannotHoldAreRefused) {
    ASSERT_NE(m_target, nullptr);
    std::ofstream(m_directory.Path() / "file.txt") << "x";
    // A colon names an alternate data stream, a trailing dot or space is stripped by Win32 path
    // handling, "aux" is a device, "dir." is a trailing-dot middle component and '?' is a
    // wildcard. Both calls must refuse each of them.
    for (const char* name : {"file.txt:stream", "trail.", "space ", "aux", "dir.\\x", "what?"}) {
        EXPECT_EQ(m_target->CreateFile(name), nullptr) << name;
        EXPECT_FALSE(m_target->CreateFolders(name)) << name;
    }
    // Only file.txt remains and it still holds its one byte, so no stream was added to it and
    // nothing else was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_directory.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::file_size(m_directory.Path() / "file.txt"), 1u);
}

// A folder found under another case is the same folder, as everywhere on
// Windows; a long tree below the target works whatever its length.
TEST_F(Win32TargetDirectory, NamesAreFoundWithoutCaseAndPathsHaveNoLengthLimit) {
    ASSERT_NE(m_target, nullptr);
    ASSERT_TRUE(m_target->CreateFolders("Folder"));
    // "FOLDER" matches the existing "Folder", so the new folder must land inside it and not beside
    // it.
    EXPECT_TRUE(m_target->CreateFolders("FOLDER\\inner"));
    EXPECT_TRUE(fs::is_directory(m_directory.Path() / "Folder" / "inner"));
    std::string deep;
    // Thirty components of 40 letters plus 29 separators make 1229 characters, far over kMaxPath,
    // even before the temporary folder's own path is added.
    for (int i = 0; i < 30; ++i) {
        deep += (deep.empty() ? "" : "\\") + std::string(40, static_cast<char>('a' + i % 26));
    }
    ASSERT_TRUE(m_target->CreateFolders(deep));
    // The file calls must also work at that depth, not only folder creation.
    const std::unique_ptr<IWritableFile> file = m_target->CreateFile(deep + "\\file.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(m_target->GetPathKind(deep + "\\file.txt"), EPathKind::File);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    EXPECT_TRUE(m_target->ReplaceFile(deep + "\\file.txt", bytes));
    EXPECT_TRUE(m_target->RemoveFile(deep + "\\file.txt"));
    EXPECT_EQ(m_target->GetPathKind(deep + "\\file.txt"), EPathKind::None);
}

TEST_F(Win32TargetDirectory, AnOpenFileCannotBeRemoved) {
    ASSERT_NE(m_target, nullptr);
    const fs::path path = m_directory.Path() / "busy.txt";
    std::ofstream(path) << "x";
    // A share mode of 0 allows no other open of the file, including an open for deletion, while
    // this handle lives.
    HANDLE busy = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    // RemoveFile must report the failure, and the file stays in place.
    EXPECT_FALSE(m_target->RemoveFile("busy.txt"));
    EXPECT_TRUE(fs::exists(path));
    // The handle is closed only after the checks, so the folder can still be deleted at the end.
    CloseHandle(busy);
}

TEST(Win32FolderSource, ShellFoldersAreAbsoluteFoldersWithDriveLetters) {
    IFolderSource& folders = SystemFolderSource();
    ASSERT_TRUE(folders.IsAvailable());
    // Each of these shell folders must come back as an existing, absolute path.
    for (const int folder : {FolderWindows, FolderSystem, FolderProgramFiles, FolderPersonal}) {
        std::string path;
        ASSERT_TRUE(folders.GetFolder(folder, path)) << folder;
        // Characters 1 and 2 must be ":\\", meaning a drive letter followed by the root separator.
        EXPECT_EQ(path.substr(1, 2), ":\\") << path;
        EXPECT_TRUE(fs::is_directory(FromUtf8(path))) << path;
    }
    std::string programFiles;
    ASSERT_TRUE(folders.GetFolder(FolderProgramFiles, programFiles));
    std::string expected;
    ASSERT_TRUE(SystemEnvironment().GetVariable("ProgramFiles", expected));
    // The folder source and the ProgramFiles variable must give the same folder, byte for byte in
    // UTF-8.
    EXPECT_EQ(programFiles, expected);
}

TEST(Win32TextEncoding, Oem437BecomesUtf8) {
    // The high bytes are read as OEM code page 437 and each becomes a two-byte UTF-8 sequence. The
    // literal is split so that the following "e" is not swallowed into the greedy hex escape.
    EXPECT_EQ(ConvertOemToSystem("Gr\x81\xe1" "e.txt"), "Gr\xc3\xbc\xc3\x9f" "e.txt");
    EXPECT_EQ(ConvertOemToSystem("plain"), "plain");
}

// GetProgramFileName gives only the file name of the running executable, without its folder.
TEST(Win32ProgramFile, NamesTheRunningProgram) { EXPECT_EQ(GetProgramFileName(), "platform_win32_tests.exe"); }

TEST(Win32Resources, FileResourcesOfTheOwnModuleAreFoundByName) {
    CMemoryFile file;
    // The test program carries its own FILE resources. PROJECT must come back byte for byte, with
    // its CRLF line ends intact.
    ASSERT_TRUE(LoadFileResource(file, "PROJECT"));
    const auto bytes = file.GetBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "WndTitle=Demo\r\nTargetDir=[Temp]\\Demo\r\n");
    ASSERT_TRUE(LoadFileResource(file, "LICENSE"));
    // LICENSE is 8 bytes and ends in a zero byte, which stays part of the content.
    EXPECT_EQ(file.GetLength(), 8u);
    EXPECT_EQ(file.GetBytes()[7], 0);
    // PWDTEST exists but is empty and reads as missing; ARCHIVE does not exist at all.
    EXPECT_FALSE(LoadFileResource(file, "PWDTEST")) << "an empty resource reads as missing";
    EXPECT_FALSE(LoadFileResource(file, "ARCHIVE"));
    // After the failed loads, the memory file holds no resource.
    EXPECT_FALSE(file.IsAttached());
}

TEST(Win32ShellOpener, ReportsWhatTheShellCouldNotOpen) {
    CTempDirectory directory;
    // A missing file and a file whose extension has no associated program both make Open return
    // false.
    EXPECT_FALSE(SystemShellOpener().Open(Utf8(directory.Path() / "missing.txt")));
    const fs::path unknown = directory.Path() / "file.sfx-no-such-type";
    std::ofstream(unknown) << "x";
    EXPECT_FALSE(SystemShellOpener().Open(Utf8(unknown))) << "no program is associated with the type";
}

TEST(Win32ShellOpener, StartsAProgramWithTheShell) {
    CTempDirectory directory;
    const fs::path marker = directory.Path() / "marker.txt";
    const fs::path script = directory.Path() / "write marker.bat";
    // The space in the script's name checks that a path with spaces reaches the shell whole. The
    // script then writes the marker to prove that it ran.
    std::ofstream(script) << "@echo opened> \"" << marker.string() << "\"\r\n";
    ASSERT_TRUE(SystemShellOpener().Open(Utf8(script)));
    // The shell starts the script without waiting for it, so the test polls up to 100 times at 50
    // ms each, about five seconds in all.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) {
        Sleep(50);
    }
    EXPECT_TRUE(fs::exists(marker));
}

// Runs last in its program: the restriction cannot be lifted again.
TEST(Win32LibraryLoading, ALibraryBesideTheProgramIsNotLoadedOnceRestricted) {
    // The test library lies beside this program, where the classic search
    // finds it first.
    HMODULE planted = LoadLibraryExW(L"sfx_planted.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    // LOAD_LIBRARY_SEARCH_APPLICATION_DIR looks only in the program's folder, so success proves
    // the DLL lies there.
    ASSERT_NE(planted, nullptr) << "the planted library must be there for the test to mean anything";
    // The DLL is freed at once so that the later LoadLibraryW cannot simply return a module that
    // is already loaded.
    FreeLibrary(planted);

    // After RestrictLibraryLoading, the default search must no longer find the same bare name.
    ASSERT_TRUE(RestrictLibraryLoading());
    EXPECT_EQ(LoadLibraryW(L"sfx_planted.dll"), nullptr);
    // shell32.dll must still load.
    EXPECT_NE(LoadLibraryW(L"shell32.dll"), nullptr) << "system libraries still load";
}
}  // namespace
