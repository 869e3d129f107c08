// Archives as other tools write them (made by Python's zipfile with the
// attributes set by hand): directories marked only by their trailing "/",
// the "version made by" of other systems, attributes of 0, data in front of
// the archive. Each is read the way Info-ZIP unzip reads it, except where
// that would make a file that no one may read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipTestSupport;

namespace {

class ZipReaderOtherToolsTest : public CMadeArchivesTest {
protected:
    static void SetUpTestSuite() { MakeArchives("others"); }
};

TEST_F(ZipReaderOtherToolsTest, ATrailingSlashMakesADirectoryWhateverTheAttributes) {
    OpenArchive("java.zip");
    ASSERT_EQ(m_reader.GetCount(), 4u);
    for (const std::uint64_t i : {0u, 2u}) {
        EXPECT_EQ(Info(i).m_nExternalAttributes, 0u);
        EXPECT_TRUE(Info(i).m_bDirectory) << Info(i).m_strName;
        EXPECT_TRUE(m_reader.IsDirectory(i));
        EXPECT_EQ(Info(i).m_nMode, 0755u);
    }
    EXPECT_FALSE(Info(1).m_bDirectory);
    EXPECT_EQ(Info(1).m_nMode, 0644u);
    EXPECT_EQ(ExtractText(m_reader, 1), "Manifest-Version: 1.0\r\n");
}

struct CHostCase {
    const char* m_pszName;
    bool m_bDirectory;
    bool m_bSymlink;
    std::uint32_t m_nMode;
};

TEST_F(ZipReaderOtherToolsTest, ModesFollowTheSystemThatMadeTheEntry) {
    // In the order of hosts.zip; modes as unzip makes them under umask 022.
    const CHostCase cases[] = {
        {"unix-0.txt", false, false, 0644},  // unzip: 0000, a file no one may read
        {"unix-0755.txt", false, false, 0755},
        {"unix-folder-0/", true, false, 0755},  // unzip: 0000
        {"unix-folder-mode-of-a-file/", true, false, 0755},  // unzip: 0640, a folder no one may enter
        {"fat-0.txt", false, false, 0644},
        {"fat-readonly.txt", false, false, 0444},
        {"fat-agreeing-unix-mode.txt", false, false, 0600},
        {"fat-disagreeing-unix-mode.txt", false, false, 0644},
        {"fat-folder-unix-mode/", true, false, 0700},
        {"ntfs.txt", false, false, 0644},
        {"ntfs-unix-mode.txt", false, false, 0644},
        {"vfat-readonly.txt", false, false, 0444},
        {"macos.txt", false, false, 0644},
        {"macos-link", false, false, 0644},  // links only from Unix
        {"fat-folder-attribute", true, false, 0755},  // unzip: an empty file
    };
    OpenArchive("hosts.zip");
    ASSERT_EQ(m_reader.GetCount(), std::size(cases));
    for (std::uint64_t i = 0; i < m_reader.GetCount(); ++i) {
        const CHostCase& expected = cases[i];
        const CZipEntryInfo info = Info(i);
        EXPECT_EQ(info.m_strName, expected.m_pszName);
        EXPECT_EQ(info.m_bDirectory, expected.m_bDirectory) << expected.m_pszName;
        EXPECT_EQ(info.m_bSymlink, expected.m_bSymlink) << expected.m_pszName;
        EXPECT_EQ(info.m_nMode, expected.m_nMode) << expected.m_pszName;
    }
}

TEST_F(ZipReaderOtherToolsTest, DataInFrontOfTheArchiveIsSkippedWhenTheOffsetsDoNotCountIt) {
    OpenArchive("prefixed.zip");
    ASSERT_EQ(m_reader.GetCount(), 4u);
    EXPECT_EQ(Info(3).m_strName, "javax/annotation/Nonnull.class");
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 256; ++c) {
            expected += static_cast<char>(c);
        }
    }
    EXPECT_EQ(ExtractText(m_reader, 3), expected);
    EXPECT_EQ(ExtractText(m_reader, 1), "Manifest-Version: 1.0\r\n");
}

TEST_F(ZipReaderOtherToolsTest, DataInFrontOfAZip64ArchiveIsSkippedToo) {
    OpenArchive("prefixed64.zip");
    ASSERT_EQ(m_reader.GetCount(), 2u);
    EXPECT_TRUE(Info(0).m_bDirectory);
    EXPECT_EQ(ExtractText(m_reader, 1), "zip64 behind a program\n");
}

TEST_F(ZipReaderOtherToolsTest, CommentsDuplicatesAndEmptyArchivesAreRead) {
    OpenArchive("layout.zip");
    ASSERT_EQ(m_reader.GetCount(), 5u);
    EXPECT_EQ(Info(1).m_strName, "late/");
    EXPECT_TRUE(Info(1).m_bDirectory);
    EXPECT_EQ(Info(3).m_strName, "./dot/file.txt");
    EXPECT_EQ(Info(2).m_strName, Info(4).m_strName);
    EXPECT_EQ(ExtractText(m_reader, 4), "second");
    OpenArchive("empty.zip");
    EXPECT_EQ(m_reader.GetCount(), 0u);
}

}  // namespace
