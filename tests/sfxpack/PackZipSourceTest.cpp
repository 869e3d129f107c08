// ZIP files as sources: every entry is checked as the stub will read it,
// and an entry that the stub would refuse or rename stops the packing with
// its name and the reason, exit status 1 and nothing written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

// The archives of make_python_archives.py "refused": "fine.txt" and one
// entry of the kind in the name.
struct CRefusedSource {
    // Stem of the ZIP file that the script makes, and the test's name suffix.
    const char* m_pszName;
    // Text that must follow "sfxpack: '<zip path>': " on stderr.
    const char* m_pszMessage;
};

// Prints a row by its name in GoogleTest output.
void PrintTo(const CRefusedSource& source, std::ostream* stream) { *stream << source.m_pszName; }

// The rows run from path shape (drive prefix, absolute path, backslash, NUL, "..") through entry
// kind, encryption and compression to links that lead out and to two entries that land on one
// path. The NUL appears in the message as the escape \x00.
const CRefusedSource kRefusedSources[] = {
    {"DrivePrefix", "the entry 'x:b.txt' starts with a drive prefix, which the installer drops"},
    {"AbsoluteName", "the entry '/etc/b.txt' is an absolute path"},
    {"Backslash", "the entry 'dir/b.txt' holds a backslash"},
    {"NulByte", "the entry 'b.txt\\x00.sh' holds a NUL byte"},
    {"DotDotSegment", "the entry 'sub/../../b.txt' has a \"..\" segment"},
    {"NoName", "the entry '.' names the target folder itself"},
    {"DirectoryWithData", "the entry 'folder/' is a folder"},
    {"Encrypted", "the entry 'secret.txt' is encrypted"},
    {"Bzip2", "the entry 'packed.bz2' is compressed with a method other than stored or deflated"},
    {"AbsoluteLink", "the entry 'link' is a symbolic link that leads outside the target folder"},
    {"ClimbingLink", "the entry 'sub/link' is a symbolic link that leads outside"},
    {"NulInLink", "the entry 'link' is a symbolic link that leads outside"},
    {"SizesDisagree", "the entry 'big.txt' cannot be read as the installer reads it"},
    {"BadCrc", "the entry 'crc.txt' cannot be read as the installer reads it"},
    {"SamePathTwice", "the entries 'fine.txt' and './fine.txt' both extract to 'fine.txt'"},
    {"FileWhereAFolderIsNeeded", "the entries 'fine.txt' and 'fine.txt/inner.txt' both extract to 'fine.txt'"},
};

class PackZipSourceTest : public testing::TestWithParam<CRefusedSource> {
protected:
    // The script's refused mode makes the archives once for the whole suite, and every row shares
    // them. The folder lives on the heap because it must outlive each test object.
    static void SetUpTestSuite() {
        s_pArchives = new CScratchFolder();
        const std::string command = std::string("'") + SFX_PYTHON + "' '" + SFX_ZIP_TEST_TOOLS +
                                    "/make_python_archives.py' refused '" + s_pArchives->Path().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        delete s_pArchives;
        s_pArchives = nullptr;
    }

    static CScratchFolder* s_pArchives;
    CScratchFolder m_out;
};

CScratchFolder* PackZipSourceTest::s_pArchives = nullptr;

TEST_P(PackZipSourceTest, RefusesTheEntryByNameAndWritesNothing) {
    const std::string source = *s_pArchives / (std::string(GetParam().m_pszName) + ".zip");
    const CRunResult result = RunSfxpack({"-o", m_out / "setup", source});
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strStderr;
    // The message must give the tool, the ZIP path in quotes and the reason, in exactly that form.
    EXPECT_NE(result.m_strStderr.find("sfxpack: '" + source + "': " + GetParam().m_pszMessage), std::string::npos)
        << result.m_strStderr;
    // The output folder must stay empty: a refusal leaves not even a partial file.
    EXPECT_TRUE(fs::is_empty(m_out.Path()));
}

INSTANTIATE_TEST_SUITE_P(Entries, PackZipSourceTest, testing::ValuesIn(kRefusedSources),
                         [](const auto& row) { return std::string(row.param.m_pszName); });

// In a Linux folder x:b.txt is an ordinary name. Dropping its drive prefix would turn it into
// b.txt and replace the real b.txt, so it must be refused.
TEST(PackFolderNameTest, ADrivePrefixedNameIsRefusedBeforeItReplacesAnother) {
    CScratchFolder inputs;
    fs::create_directory(inputs.Path() / "src");
    WriteFile(inputs.Path() / "src" / "b.txt", "b");
    WriteFile(inputs.Path() / "src" / "x:b.txt", "x");
    // out is made beforehand so that its emptiness can be checked after the refusal.
    fs::create_directory(inputs.Path() / "out");
    const CRunResult result = RunSfxpack({"-o", inputs / "out/setup", inputs / "src"});
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_NE(result.m_strStderr.find("the name of '" + (inputs / "src/x:b.txt") +
                                      "' starts with a drive prefix, which the installer drops"),
              std::string::npos)
        << result.m_strStderr;
    EXPECT_TRUE(fs::is_empty(inputs.Path() / "out"));
}

}  // namespace
