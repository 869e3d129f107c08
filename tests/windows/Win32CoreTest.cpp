// The archive core on Windows: target paths with drive letters and the
// shell's folders, directory creation on backslashes, an extraction run
// into a real folder, and the cipher.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AesCipher.h"
#include "EntryRules.h"
#include "ArchiveProject.h"
#include "Environment.h"
#include "ExtractionEngine.h"
#include "FakePlatform.h"
#include "FolderSource.h"
#include "Inflater.h"
#include "ResourceSource.h"
#include "ScriptedHost.h"
#include "SystemServices.h"
#include "TargetPaths.h"
#include "ZipException.h"
#include "Win32TestSupport.h"
#include "ZipBuilder.h"

namespace {
namespace fs = std::filesystem;
using namespace Win32Test;

// The current directory is a fresh folder (or, for some cases, C:\).
class Win32TargetDir : public testing::Test {
protected:
    // Runs ExpandTargetDir on a copy, which it rewrites in place, checks the returned flag against
    // expectedResult and hands back the rewritten copy, so that each test can compare the
    // expansion in one expression. The tests below expect false only where a fixed fallback folder
    // stood in.
    std::string Expanded(std::string path, bool expectedResult = true) {
        EXPECT_EQ(ExpandTargetDir(path), expectedResult) << path;
        return path;
    }

    // Members are built in declaration order: m_work exists before m_strWork takes its path as
    // UTF-8 and before m_current makes it the current directory.
    CTempDirectory m_work;
    std::string m_strWork = Utf8(m_work.Path());
    CScopedCurrentDirectory m_current{m_work.Path()};
};

// An empty value expands to the current directory. A leading ".\" is replaced by that directory,
// and the spaces and tab around the value are dropped.
TEST_F(Win32TargetDir, CurrentDirectoryMacros) {
    EXPECT_EQ(Expanded(""), m_strWork);
    EXPECT_EQ(Expanded("  .\\Demo \t"), m_strWork + "\\Demo");
    EXPECT_EQ(Expanded(".\\"), m_strWork + "\\");
    // From here on the current directory is the root. The expected results show that the root is
    // taken without its backslash, so ".\Demo" gives "C:" + "\Demo".
    const CScopedCurrentDirectory root(L"C:\\");
    EXPECT_EQ(Expanded(".\\Demo"), "C:\\Demo") << "the root's backslash is not doubled";
    EXPECT_EQ(Expanded(""), "C:") << "the root without its backslash";
}

// As the expectations read: TEMP wins when it is set, TMP is used when TEMP is not, and C:\Temp
// stands in when neither gives a folder.
TEST_F(Win32TargetDir, TempFromTempThenTmpThenTheFixedFolder) {
    CTempDirectory temp;
    CTempDirectory tmp;
    {
        const CScopedVariable setTemp(L"TEMP", temp.Path().c_str());
        const CScopedVariable setTmp(L"TMP", tmp.Path().c_str());
        EXPECT_EQ(Expanded("[Temp]\\Demo"), Utf8(temp.Path()) + "\\Demo");
        // A macro written without its backslash still gets one, so "[Temp]Demo" and "[Temp]\Demo"
        // expand alike.
        EXPECT_EQ(Expanded("[Temp]Demo"), Utf8(temp.Path()) + "\\Demo");
    }
    {
        // TEMP is passed nullptr while TMP names its folder, and the expansion still yields TMP's
        // folder.
        const CScopedVariable setTemp(L"TEMP", nullptr);
        const CScopedVariable setTmp(L"TMP", tmp.Path().c_str());
        EXPECT_EQ(Expanded("[Temp]\\Demo"), Utf8(tmp.Path()) + "\\Demo") << "TMP is no substitute";
    }
    const CScopedVariable setTemp(L"TEMP", nullptr);
    const CScopedVariable setTmp(L"TMP", L"");
    // With TEMP passed nullptr and TMP empty, the fixed folder stands in and ExpandTargetDir
    // returns false to report it.
    EXPECT_EQ(Expanded("[Temp]\\Demo", false), "C:\\Temp\\Demo");
}

// [ProgFiles] is compared with the ProgramFiles variable read through SystemEnvironment. A bare
// "[ProgFiles]" keeps its trailing backslash. [MyDocuments] varies by machine, so only its form is
// checked.
TEST_F(Win32TargetDir, ShellFoldersFromTheSystem) {
    std::string programFiles;
    ASSERT_TRUE(SystemEnvironment().GetVariable("ProgramFiles", programFiles));
    EXPECT_EQ(Expanded("[ProgFiles]\\Tools"), programFiles + "\\Tools");
    EXPECT_EQ(Expanded("[ProgFiles]Tools"), programFiles + "\\Tools");
    EXPECT_EQ(Expanded("[ProgFiles]"), programFiles + "\\");
    const std::string documents = Expanded("[MyDocuments]\\Demo");
    // Characters 1 and 2 are ":\", as in "C:\Users\...", so the folder carries a drive letter.
    EXPECT_EQ(documents.substr(1, 2), ":\\");
    EXPECT_TRUE(fs::is_directory(FromUtf8(documents).parent_path())) << documents;
}

// With the folder source unavailable, [MyDocuments] falls back to the current directory and
// [ProgFiles] to a fixed folder. Both expansions return false.
TEST_F(Win32TargetDir, WithoutTheShellFoldersTheSubstitutesStandIn) {
    CFakeFolderSource noShell;
    noShell.m_bAvailable = false;
    const CScopedFolderSource scope(noShell);
    EXPECT_EQ(Expanded("[MyDocuments]\\Demo", false), m_strWork + "\\Demo");
    EXPECT_EQ(Expanded("[ProgFiles]\\Demo", false), "C:\\Program Files\\Demo");
}

// A macro in another case, an unknown macro, a macro that is not at the start, a relative path and
// a bare drive all come back unchanged, and each returns true.
TEST_F(Win32TargetDir, OtherValuesStayAsTheyAre) {
    for (const char* value : {"[windows]\\x", "[Foo]\\x", "C:\\[Windows]\\x", "Data\\x", "C:\\Data", "D:"}) {
        EXPECT_EQ(Expanded(value), value);
    }
}

// Every folder up to the last backslash is made. The text after that backslash counts as a file
// name and is never created. The call fails when the deepest folder already existed, or when the
// path has no backslash at all.
TEST_F(Win32TargetDir, CreateDirectoryPathSplitsOnlyAtBackslashes) {
    const std::string base = m_strWork + "\\";
    EXPECT_TRUE(CreateDirectoryPath(base + "A\\B\\"));
    EXPECT_TRUE(fs::is_directory(m_work.Path() / "A" / "B"));
    EXPECT_FALSE(CreateDirectoryPath(base + "A\\B\\")) << "the deepest level existed already";
    EXPECT_TRUE(CreateDirectoryPath(base + "C\\D\\file.txt"));
    EXPECT_TRUE(fs::is_directory(m_work.Path() / "C" / "D"));
    EXPECT_FALSE(fs::exists(m_work.Path() / "C" / "D" / "file.txt"));
    EXPECT_FALSE(CreateDirectoryPath("file.txt"));
    EXPECT_FALSE(fs::exists(m_work.Path() / "file.txt"));
    // The slash is no level of its own: "E/F" is one name, which Windows
    // takes as two levels and cannot create while E is missing.
    EXPECT_FALSE(CreateDirectoryPath(base + "E/F\\"));
    EXPECT_FALSE(fs::exists(m_work.Path() / "E"));
}

// One engine over a target folder with a drive letter, its payload built in
// memory.
class Win32Extraction : public testing::Test {
protected:
    // The body runs after all members, so m_dir already exists when Target is made inside it.
    // Password protection and the license file are switched off in the shared theProject, so a run
    // asks for neither.
    Win32Extraction() {
        fs::create_directory(m_target);
        theProject.PasswordProtected = 0;
        theProject.DeployLicenseFile = 0;
        // A clock that moves on a second at every reading: every status is drawn.
        m_engine.SetClock([this] { return m_now += std::chrono::seconds(1); });
    }

    // Each call replaces the ARCHIVE resource in m_resources, which m_scopedResources exposes to
    // the engine. It then extracts into m_target with the given overwrite choice.
    void Run(const CZipBuilder& archive, bool overwrite) {
        m_resources.Set("ARCHIVE", archive.Build());
        m_engine.Run(Utf8(m_target), overwrite);
    }

    // Builds an entry that carries MS-DOS attribute bits, such as kDosReadOnly, which the
    // extraction must turn into FILE_ATTRIBUTE_READONLY.
    static CZipBuilder::CEntry DosFile(std::string name, std::string data, std::uint32_t attributes) {
        return {std::move(name), std::move(data), 0, attributes, false};
    }

    CTempDirectory m_dir;
    fs::path m_target = m_dir.Path() / "Target";
    CMemoryResourceSource m_resources;
    CScopedResourceSource m_scopedResources{m_resources};
    CScriptedHost m_host;
    // Read and advanced by the constructor's clock, one second at each reading.
    CMonotonicClock::time_point m_now;
    // Declared after m_host, which the engine is given at construction, so the host is built first
    // and destroyed last.
    CExtractionEngine m_engine{m_host};
};

TEST_F(Win32Extraction, WritesTheTreeWithBackslashesTimesAndAttributes) {
    CZipBuilder archive;
    // "sub/" is never listed as a directory entry, so the engine must make that folder on its own
    // before writing the file inside it.
    archive.Directory("docs/").Add(DosFile("docs/read only.txt", "fixed", CZipBuilder::kDosReadOnly));
    archive.Add(DosFile("sub/Gr\xc3\xbc\xc3\x9f" "e.txt", "utf-8 name", 0));
    Run(archive, false);

    // When the run fails, its first error is shown, if there is one.
    ASSERT_EQ(m_host.m_results, std::vector<bool>{true}) << (m_host.m_errors.empty() ? "" : m_host.m_errors[0]);
    // The status names the full target path with backslashes, not the archive's "/".
    EXPECT_TRUE(m_host.ShowedStatus("Creating directory " + Utf8(m_target) + "\\docs"));
    const fs::path readOnly = m_target / "docs" / "read only.txt";
    EXPECT_NE(Attributes(readOnly) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(fs::exists(m_target / "sub" / L"Gr\u00fc\u00dfe.txt"));
    EXPECT_EQ(Attributes(m_target / "sub" / L"Gr\u00fc\u00dfe.txt") & FILE_ATTRIBUTE_READONLY, 0u);

    // The entry's MS-DOS time, read as local time.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(readOnly.c_str(), GetFileExInfoStandard, &data));
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &universal));
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local));
    // Compared in local time because an MS-DOS time has no time zone. A check in universal time
    // would depend on the zone the test runs in.
    EXPECT_EQ(local.wYear, 2021);
    EXPECT_EQ(local.wMonth, 6);
    EXPECT_EQ(local.wDay, 15);
    EXPECT_EQ(local.wHour, 12);
    EXPECT_EQ(local.wMinute, 30);
}

// "read only.txt" and "hidden.txt" are replaced. "busy.txt" cannot be deleted while the handle is
// held, so the engine asks whether to continue. The scripted Ignore skips that file, and the run
// still ends in success.
TEST_F(Win32Extraction, OverwritesReadOnlyAndHiddenFilesAndAsksAboutOneThatCannotBeDeleted) {
    for (const char* name : {"read only.txt", "hidden.txt", "busy.txt"}) {
        std::ofstream(m_target / name) << "old";
    }
    ASSERT_TRUE(SetFileAttributesW((m_target / "read only.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW((m_target / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Open without delete sharing: the file cannot be removed while it is.
    HANDLE busy = CreateFileW((m_target / "busy.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);

    CZipBuilder archive;
    archive.Add(DosFile("busy.txt", "new", 0)).Add(DosFile("hidden.txt", "new", 0));
    archive.Add(DosFile("read only.txt", "new", 0)).Add(DosFile("fresh.txt", "new", 0));
    // The single scripted answer is consumed by the one retry question, for busy.txt.
    m_host.m_retryAnswers = {CExtractionHost::AnswerIgnore};
    Run(archive, true);
    // The handle is closed only after Run returns, so the file stays locked for the whole
    // extraction.
    CloseHandle(busy);

    EXPECT_EQ(m_host.m_results, std::vector<bool>{true});
    EXPECT_EQ(m_host.m_retryQuestions,
              std::vector<std::string>{"Could not overwrite existing file 'busy.txt'.\n\nContinue?"});
    for (const char* name : {"hidden.txt", "read only.txt", "fresh.txt"}) {
        std::ifstream in(m_target / name);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "new") << name;
    }
    std::ifstream in(m_target / "busy.txt");
    std::string content;
    in >> content;
    // The skipped file keeps its old content.
    EXPECT_EQ(content, "old");
}

// An archive made past the packer, with "fine.txt" and one name that
// Windows would read otherwise than written, change or cannot hold, is
// refused on that entry with its reason: nothing lost silently, nothing
// renamed, nothing written outside the target or to a device.
struct CWindowsNameCase {
    // The name as stored in the archive, before the reader lower-cases it or turns backslashes
    // into "/".
    std::string m_name;
    EEntryFault m_fault;
};

// Inherits the extraction fixture, so each parameter gets a fresh Target folder, host and engine.
class Win32HostileName : public Win32Extraction, public testing::WithParamInterface<CWindowsNameCase> {};

TEST_P(Win32HostileName, IsRefusedWithItsReasonAndNothingElseChanges) {
    const CWindowsNameCase& c = GetParam();
    CZipBuilder archive;
    // "fine.txt" comes before the bad name and "after.txt" after it. The first is written, and the
    // run stops at the bad name, so the third never appears.
    archive.Add(DosFile("fine.txt", "fine", 0)).Add(DosFile(c.m_name, "hostile", 0)).Add(DosFile("after.txt", "x", 0));
    Run(archive, true);

    // As the status named it: lower-cased, the reader's "/" separators.
    std::string lowered = c.m_name;
    // For example, "..\outside.txt" becomes "../outside.txt" and "C:\evil.txt" becomes
    // "c:/evil.txt". Only ASCII capitals are lowered.
    for (char& letter : lowered) {
        letter = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter == '\\' ? '/' : letter;
    }
    ASSERT_EQ(m_host.m_errors.size(), 1u);
    EXPECT_EQ(m_host.m_errors[0], "Error extracting the archive. Error occurred when extracting " + lowered +
                                      ": it " + DescribeEntryFault(c.m_fault) + ".");
    EXPECT_EQ(m_host.m_results, std::vector<bool>{false});
    EXPECT_TRUE(m_host.m_retryQuestions.empty());
    EXPECT_TRUE(m_host.m_overwriteQuestions.empty());
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(m_target)) {
        names.push_back(Utf8(item.path().filename()));
    }
    // Nothing else was written into Target, under any name.
    EXPECT_EQ(names, std::vector<std::string>{"fine.txt"});
    // Beside Target, in m_dir, nothing appeared either, which would show a write outside the
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1) << "only Target";
}

// Each case is named by its index, because the names themselves contain characters that a test
// name cannot hold. A name with one letter before the colon, such as "a:stream", is refused as
// rooted, while "f.txt:ads" is refused for its colon. In "dir /x.txt" the part "dir " ends in a
// space, and 256 characters make a segment too long.
INSTANTIATE_TEST_SUITE_P(
    Names, Win32HostileName,
    testing::Values(CWindowsNameCase{"CON", EEntryFault::DeviceName},
                    CWindowsNameCase{"sub/aux.txt", EEntryFault::DeviceName},
                    CWindowsNameCase{"nul .txt", EEntryFault::DeviceName},
                    CWindowsNameCase{"Com\xc2\xb9.log", EEntryFault::DeviceName},
                    CWindowsNameCase{"trail.", EEntryFault::TrailingDotOrSpace},
                    CWindowsNameCase{"dir /x.txt", EEntryFault::TrailingDotOrSpace},
                    CWindowsNameCase{"f.txt:ads", EEntryFault::Colon},
                    CWindowsNameCase{"a:stream", EEntryFault::RootedName},
                    CWindowsNameCase{"C:evil.txt", EEntryFault::RootedName},
                    CWindowsNameCase{"C:\\evil.txt", EEntryFault::RootedName},
                    CWindowsNameCase{"/abs.txt", EEntryFault::RootedName},
                    CWindowsNameCase{"what?.txt", EEntryFault::ReservedCharacter},
                    CWindowsNameCase{"a<b>c", EEntryFault::ReservedCharacter},
                    CWindowsNameCase{"pipe|x", EEntryFault::ReservedCharacter},
                    CWindowsNameCase{"star*", EEntryFault::ReservedCharacter},
                    CWindowsNameCase{"quote\"x", EEntryFault::ReservedCharacter},
                    CWindowsNameCase{"tab\there", EEntryFault::ControlCharacter},
                    CWindowsNameCase{"sub/" + std::string(256, 'n'), EEntryFault::LongSegment},
                    CWindowsNameCase{"..\\outside.txt", EEntryFault::DotDotSegment}),
    [](const testing::TestParamInfo<CWindowsNameCase>& row) { return "Case" + std::to_string(row.index); });

// Windows ignores case and drops a trailing dot: names of the archive that
// differ so reach one file, and what the run made is never replaced by it,
// whatever the overwrite choice. The run stops, naming both.
TEST_F(Win32Extraction, NamesThatWindowsTakesForOneStopTheRun) {
    struct CCase {
        const char* m_pszFirst;
        bool m_bFirstIsFolder;
        const char* m_pszSecond;
        const char* m_pszMessage;
    };
    // Each case gives two names that reach one file or folder. The second one is extracted into
    // what the first made, with the exact message expected.
    const CCase cases[] = {
        {"A.txt", false, "a.txt", "extracting a.txt: 'A.txt' and 'a.txt' are the same file on this target"},
        // (A trailing dot is refused by the name rules before.)
        {"x", false, "x.", "extracting x.: it has a part that ends in a dot or a space, which Windows drops"},
        {"docs/", true, "DOCS", "extracting docs: 'docs' and 'DOCS' are the same folder on this target"},
        {"Name", false, "NAME/inner.txt", "extracting name/inner.txt: 'Name' and 'NAME' are the same file on this target"},
    };
    // Numbers the rounds, so that each case gets a fresh folder of its own, Round1 to Round4,
    // untouched by the earlier cases.
    int round = 0;
    for (const CCase& c : cases) {
        // An engine keeps its payload for its life: a fresh one for each archive.
        m_host.ClearRecord();
        // A new engine also needs its clock set again, so that every status is still drawn.
        CExtractionEngine engine{m_host};
        engine.SetClock([this] { return m_now += std::chrono::seconds(1); });
        // Reassigns the fixture's m_target. Run is not used in this test; engine.Run is called
        // directly with the new folder.
        m_target = m_dir.Path() / ("Round" + std::to_string(++round));
        fs::create_directory(m_target);
        CZipBuilder archive;
        if (c.m_bFirstIsFolder) {
            archive.Directory(c.m_pszFirst);
        } else {
            archive.Add(DosFile(c.m_pszFirst, "first", 0));
        }
        archive.Add(DosFile(c.m_pszSecond, "second", 0)).Add(DosFile("after.txt", "after", 0));
        // Replaces the resource that the previous round's engine read, before this round's engine
        // runs.
        m_resources.Set("ARCHIVE", archive.Build());
        engine.Run(Utf8(m_target), true);

        EXPECT_EQ(m_host.m_results, std::vector<bool>{false}) << c.m_pszSecond;
        EXPECT_EQ(m_host.m_errors,
                  std::vector<std::string>{"Error extracting the archive. Error occurred when " +
                                           std::string(c.m_pszMessage) + "."});
        EXPECT_TRUE(m_host.m_overwriteQuestions.empty());
        EXPECT_TRUE(m_host.m_retryQuestions.empty());
        // The run stopped at the clash, so the entry after it was never written.
        EXPECT_FALSE(fs::exists(m_target / "after.txt"));
        // Even with overwrite on, the first file keeps its content. A folder has no content to
        // read, so that case is not checked here.
        if (!c.m_bFirstIsFolder) {
            std::ifstream in(m_target / c.m_pszFirst);
            std::string content;
            in >> content;
            EXPECT_EQ(content, "first") << c.m_pszFirst;
        }
    }
}

// A path far beyond the classic 260 characters installs: every level is
// opened relative to the one above it.
TEST_F(Win32Extraction, APathOfThreeHundredCharactersInstalls) {
    // Adds 22-character levels until the target path, a separator and the name reach 300. For a
    // target path of 40 characters, 41 + 22k must reach 300, so k is 12 and the name is 264
    // characters before "file.txt".
    std::string name;
    while (Utf8(m_target).size() + 1 + name.size() < 300) {
        name += "folder-of-a-long-path/";
    }
    name += "file.txt";
    CZipBuilder archive;
    archive.Add(DosFile(name, "deep", 0));
    Run(archive, false);

    ASSERT_EQ(m_host.m_results, std::vector<bool>{true}) << (m_host.m_errors.empty() ? "" : m_host.m_errors[0]);
    // The "\\?\" form opens paths beyond MAX_PATH but converts no slashes, so the archive's "/"
    // separators are turned into backslashes below.
    std::wstring wide = L"\\\\?\\" + m_target.wstring() + L"\\" + FromUtf8(name).wstring();
    for (wchar_t& c : wide) {
        c = c == L'/' ? L'\\' : c;
    }
    EXPECT_GT(wide.size(), 300u);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The buffer is larger than "deep", so the byte count that is read shows the file's exact
    // size.
    char content[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, content, sizeof content, &read, nullptr));
    CloseHandle(file);
    EXPECT_EQ(std::string(content, read), "deep");
}

// A path beyond the "\\?\" form's 32,767 units is refused by name before
// any of its folders is made.
TEST_F(Win32Extraction, APathBeyondTheSystemsLimitIsRefusedBeforeAnyFolderIsMade) {
    std::string name;
    // There are 140 levels of 241 characters each, about 33,740 in all, beyond the limit. Each
    // part stays at 240 characters, under the 256 that the long-segment rule refuses, so only the
    // total length is at fault.
    for (int i = 0; i < 140; ++i) {
        name += std::string(240, 'd') + "/";
    }
    name += "f.txt";
    CZipBuilder archive;
    archive.Add(DosFile(name, "x", 0));
    Run(archive, false);

    ASSERT_EQ(m_host.m_errors.size(), 1u);
    // Checked by a substring search because the error quotes the entry's long name. On failure,
    // only the message's last 100 characters are printed.
    EXPECT_NE(m_host.m_errors[0].find(": its path is longer than the 32766 characters that the system takes."),
              std::string::npos)
        << m_host.m_errors[0].substr(m_host.m_errors[0].size() - 100);
    // The target is still empty, so the length was refused before any level was created.
    EXPECT_TRUE(fs::is_empty(m_target));
}

// FIPS-197, appendix C.1.
TEST(Win32Cipher, DecryptsTheStandardsExampleBlock) {
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The key bytes run 0, 1, ..., 15.
        key[i] = static_cast<std::uint8_t>(i);
    }
    const std::array<std::uint8_t, 16> zeroChain{};
    std::array<std::uint8_t, 16> block = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                          0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    CAesCipher cipher;
    cipher.SetKey(key.data(), zeroChain.data(), 16, 16);
    // Decrypts in place: the input and output buffers are the same array.
    cipher.Decrypt(block.data(), block.data(), block.size(), CAesCipher::CBC);
    const std::array<std::uint8_t, 16> plain = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(block, plain);
}

// The whole-entry decoder of the Windows build is zlib's: it must give the
// exact bytes, and refuse a stream that decodes to more or fewer bytes than
// the room given, or that is cut or damaged.
TEST(Win32Inflate, DecodesExactlyTheGivenSizeAndRefusesAnyOther) {
    std::vector<std::uint8_t> plain(300000);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // For example, at i = 512 the value is (3584 ^ 1), which keeps its low byte: 0x01.
        plain[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    }
    const std::vector<std::uint8_t> packed = RawDeflate(plain);
    CWholeInflater inflater;
    std::vector<std::uint8_t> output(plain.size());
    inflater.Inflate(packed, output);
    EXPECT_EQ(output, plain);
    // The project's Crc32 is run over the first 1000 bytes, and its result is carried into the
    // rest. This must equal zlib's crc32 of the whole buffer in one call, which shows that a
    // running CRC can be continued.
    EXPECT_EQ(Crc32(Crc32(0, std::span(plain).first(1000)), std::span(plain).subspan(1000)),
              static_cast<std::uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))));

    std::vector<std::uint8_t> damaged = packed;
    damaged[0] = 0x07;  // the last block, of the reserved type
    // The output spans are one byte larger and one byte smaller than the data. Inflate must fill
    // exactly the room it is given, so both are refused.
    std::vector<std::uint8_t> larger(plain.size() + 1);
    std::vector<std::uint8_t> smaller(plain.size() - 1);
    // The first half of the packed stream, which ends before its final block.
    const std::span<const std::uint8_t> cut = std::span(packed).first(packed.size() / 2);
    const struct {
        const char* m_pszCase;
        std::span<const std::uint8_t> m_input;
        std::span<std::uint8_t> m_output;
    } refused[] = {
        {"room for one byte more", packed, larger},
        {"room for one byte less", packed, smaller},
        {"cut in the middle", cut, output},
        {"no data", {}, output},
        {"damaged", damaged, output},
    };
    // Every case must throw CZipException. If a case returned normally, or threw another type,
    // that case fails.
    for (const auto& item : refused) {
        EXPECT_THROW(inflater.Inflate(item.m_input, item.m_output), CZipException) << item.m_pszCase;
    }
    // Still usable after a refusal.
    inflater.Inflate(packed, output);
    EXPECT_EQ(output, plain);
}
}  // namespace
