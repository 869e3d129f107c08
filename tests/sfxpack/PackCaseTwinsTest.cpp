// Names that differ only in case pack on Linux, but one stops the
// installation where the target's file system ignores case: sfxpack warns,
// one line a pair, and packs all the same (exit status 0).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

// The warning lines of sfxpack's standard error.
std::vector<std::string> Warnings(const std::string& standardError) {
    // Only lines that end in '\n' are examined. Every other diagnostic is dropped, so only the
    // case warnings take part in the comparison.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = standardError.find('\n'); end != std::string::npos;
         start = end + 1, end = standardError.find('\n', start)) {
        const std::string line = standardError.substr(start, end - start);
        if (line.find("differ only in case") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Builds the exact line expected for a pair. The first name passed is the one sfxpack prints
// first.
std::string Warning(const std::string& first, const std::string& second) {
    return "sfxpack: warning: '" + first + "' and '" + second +
           "' differ only in case; on a file system that ignores case (vfat, exFAT, NTFS, ext4 with casefold) they "
           "are one, and the installation stops there";
}

struct CTwinsCase {
    const char* m_pszName;
    std::vector<std::string> m_files;  // below the source folder
    std::vector<std::string> m_expected;
};

void PrintTo(const CTwinsCase& row, std::ostream* stream) { *stream << row.m_pszName; }

// Pairs appear in byte order of the names, with the smallest spelling first. With three spellings,
// each later one is paired with the first, which gives two lines, not three. When a folder is
// spelled twice, only the folder pair is reported. Control bytes in a name are printed as \x
// escapes. Names that differ in more than letter case give no warning.
const CTwinsCase kCases[] = {
    {"TwoFilesOfOneFolder", {"Readme.TXT", "readme.txt", "other"}, {Warning("Readme.TXT", "readme.txt")}},
    // The files below two spellings of a folder are not paired again.
    {"TwoSpellingsOfAFolder", {"Docs/a", "docs/a", "docs/b"}, {Warning("Docs", "docs")}},
    {"ThreeSpellings", {"README", "Readme", "readme"}, {Warning("README", "Readme"), Warning("README", "readme")}},
    {"LettersBeyondAscii", {"\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
     {Warning("\xC3\x89t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt")}},
    {"ControlCharactersAreShownEscaped", {"a\x1b.txt", "A\x1b.txt"}, {Warning("A\\x1b.txt", "a\\x1b.txt")}},
    {"NamesThatDifferOtherwise", {"a", "b", "ab", "a.txt", "a.TXT.old", "stra\xC3\x9F" "e", "strasse"}, {}},
};

class PackCaseTwinsTest : public testing::TestWithParam<CTwinsCase> {
protected:
    CScratchFolder m_folder;
};

TEST_P(PackCaseTwinsTest, WarnsOncePerPairAndPacksAll) {
    // Each file holds its own name as content. Parent folders are created first, so "Docs/a" and
    // "docs/a" give two separate folders.
    for (const std::string& name : GetParam().m_files) {
        const fs::path file = m_folder.Path() / "src" / name;
        fs::create_directories(file.parent_path());
        WriteFile(file, name);
    }
    WriteFile(m_folder.Path() / "stub", kStubBytes);
    const CRunResult result =
        RunSfxpack({"-q", "--stub", m_folder / "stub", "-o", m_folder / "setup", m_folder / "src"});

    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
    EXPECT_EQ(Warnings(result.m_strStderr), GetParam().m_expected);
    // Only non-folder entries of the packed ARCHIVE block are counted. Matching the input count
    // shows that the warning dropped no file.
    std::size_t files = 0;
    for (const CListedEntry& entry : ListZip(CPackedArchive(m_folder / "setup").Block("ARCHIVE"))) {
        files += entry.m_bDirectory ? 0 : 1;
    }
    EXPECT_EQ(files, GetParam().m_files.size());
}

INSTANTIATE_TEST_SUITE_P(Trees, PackCaseTwinsTest, testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.m_pszName); });

// A ZIP file from elsewhere is looked at the same way.
TEST(PackCaseTwinsZipTest, WarnsAboutTheEntriesOfAZipSource) {
    CScratchFolder folder;
    const std::string zip = folder / "source.zip";
    // Builds the source ZIP with the Python interpreter the build names. The entries give the
    // folder pair "Sub"/"sub" and the file pair "Sub/A.txt"/"Sub/a.txt".
    const std::string command = std::string("'") + SFX_PYTHON +
                                "' -c 'import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                                "    [z.writestr(n, n) for n in (\"Sub/A.txt\", \"sub/b.txt\", \"Sub/a.txt\")]' '" +
                                zip + "'";
    // ASSERT ends the test here, since without the ZIP the packing run below would test nothing.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    WriteFile(folder.Path() / "stub", kStubBytes);

    const CRunResult result = RunSfxpack({"-q", "--stub", folder / "stub", "-o", folder / "setup", zip});

    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
    EXPECT_EQ(Warnings(result.m_strStderr),
              (std::vector<std::string>{Warning("Sub", "sub"), Warning("Sub/A.txt", "Sub/a.txt")}));
}

}  // namespace
