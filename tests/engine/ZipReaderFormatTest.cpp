// Records that the common tools rarely write: data descriptors of every
// form, ZIP64 records, code page 437 names, Unicode Path fields, many entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipTestSupport;

namespace {

// Each test opens an archive by name from the files that the "handmade" command writes once for
// the whole suite; Info expects the index to exist and returns the entry's details.
class ZipReaderFormatTest : public CMadeArchivesTest {
protected:
    static void SetUpTestSuite() { MakeArchives("handmade"); }
};

// 200 copies of a 45-byte line, so 9000 bytes, long enough that the prefixes taken below (1000 and
// 777 bytes) end mid-line.
const std::string kFox = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "The quick brown fox jumps over the lazy dog.\n";
    }
    return text;
}();

TEST_F(ZipReaderFormatTest, DataDescriptorsWithAndWithoutSignatureAreAccepted) {
    OpenArchive("descriptors.zip");
    ASSERT_EQ(m_reader.GetCount(), 4u);
    // Entries are checked by index: the whole text, a 1000-byte prefix, every byte value in order,
    // and an empty entry.
    EXPECT_EQ(ExtractText(m_reader, 0), kFox);
    EXPECT_EQ(ExtractText(m_reader, 1), kFox.substr(0, 1000));
    std::string bytes;
    // Values 128 to 255 become negative on a signed char but keep their bit pattern, so the string
    // holds bytes 0x00 to 0xff.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    EXPECT_EQ(ExtractText(m_reader, 2), bytes);
    EXPECT_EQ(ExtractText(m_reader, 3), "");
}

TEST_F(ZipReaderFormatTest, Zip64RecordsAndDescriptorsAreRead) {
    OpenArchive("zip64-records.zip");
    ASSERT_EQ(m_reader.GetCount(), 2u);
    // The size comes from the ZIP64 record: 9000 here.
    EXPECT_EQ(Info(0).m_nUncompressedSize, kFox.size());
    EXPECT_EQ(ExtractText(m_reader, 0), kFox);
    EXPECT_EQ(ExtractText(m_reader, 1), kFox.substr(0, 777));
}

TEST_F(ZipReaderFormatTest, NamesAreDecodedToUtf8WithSlashes) {
    OpenArchive("names.zip");
    // In archive order; "Grüße.txt" appears twice, so two entries may decode to the same name.
    // Index 1 is given with "/", although the attribute test shows its stored name held a
    // backslash.
    const char* const expected[] = {"Grüße.txt", "dir/sub/back.txt", "naïve.txt", "Ångström.txt",
                                    "Grüße.txt", "folder/", "slash-only/", "café-utf8.txt", "café-cp437.txt"};
    ASSERT_EQ(m_reader.GetCount(), std::size(expected));
    for (std::uint64_t i = 0; i < m_reader.GetCount(); ++i) {
        // Streaming the index tags a failure with the entry it belongs to.
        EXPECT_EQ(Info(i).m_strName, expected[i]) << i;
    }
    EXPECT_EQ(ExtractText(m_reader, 3), "unicode path\n");
}

TEST_F(ZipReaderFormatTest, AttributesFollowTheHostThatMadeTheEntry) {
    OpenArchive("names.zip");
    // Made on MS-DOS: default modes, read-only clears the write bits.
    EXPECT_EQ(Info(0).m_nMode, 0644u);
    EXPECT_EQ(Info(4).m_nMode, 0444u);
    // Made on Unix: the stored permission bits.
    EXPECT_EQ(Info(2).m_nMode, 0644u);
    EXPECT_FALSE(Info(2).m_bSymlink);
    // The directory attribute counts, and so does a trailing slash alone.
    EXPECT_TRUE(m_reader.IsDirectory(5));
    EXPECT_EQ(Info(5).m_nMode, 0755u);
    EXPECT_TRUE(m_reader.IsDirectory(6));
    EXPECT_TRUE(Info(6).m_bDirectory);
    EXPECT_EQ(Info(6).m_nMode, 0755u);
    // A backslash of the stored name is reported, after becoming "/".
    EXPECT_TRUE(Info(1).m_bBackslashInName);
    EXPECT_FALSE(Info(0).m_bBackslashInName);
}

TEST_F(ZipReaderFormatTest, DosTimeIsReadAsLocalTime) {
    OpenArchive("names.zip");
    // tm_mon counts from 0, so 5 is the sixth month; the seconds are even because DOS time keeps
    // seconds in 2-second steps. tm_isdst of -1 lets mktime choose daylight saving, so the
    // expectation holds in any local zone.
    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 30;
    local.tm_sec = 12;
    local.tm_isdst = -1;
    EXPECT_EQ(Info(0).m_nLastWriteTime, std::mktime(&local));
}

TEST_F(ZipReaderFormatTest, OutOfRangeIndexAndClosedReaderGiveFalse) {
    OpenArchive("names.zip");
    CZipEntryInfo info;
    const auto ignore = [](std::span<const std::uint8_t>) {};
    // GetCount() is one past the last index: out of range gives false, not an exception.
    EXPECT_FALSE(m_reader.GetEntryInfo(m_reader.GetCount(), info));
    EXPECT_FALSE(m_reader.IsDirectory(m_reader.GetCount()));
    EXPECT_FALSE(m_reader.Extract(m_reader.GetCount(), ignore));
    m_reader.Close();
    // After Close the reader holds no entries, so even index 0 is out of range.
    EXPECT_EQ(m_reader.GetCount(), 0u);
    EXPECT_FALSE(m_reader.GetEntryInfo(0, info));
    EXPECT_FALSE(m_reader.Extract(0, ignore));
}

// Builds its own archive with the "many" command instead of using the fixture; 70000 exceeds
// 65535, the most that the 16-bit entry counts of the end record can hold.
TEST(ZipReaderManyEntriesTest, MoreThan65535EntriesAreAllRead) {
    CTempDir dir;
    constexpr std::uint64_t kCount = 70000;
    const fs::path archive = dir.Path() / "many.zip";
    RunShell(PythonTool() + " many " + std::to_string(kCount) + " " +
        Quote(archive));
    const auto bytes = ReadBytes(archive);
    CZipReader reader;
    reader.Open(bytes);
    ASSERT_EQ(reader.GetCount(), kCount);
    // Probes both sides of the 16-bit boundary (65535 and 65536) as well as the first and last
    // entries.
    for (const std::uint64_t i : {std::uint64_t{0}, std::uint64_t{65535}, std::uint64_t{65536}, kCount - 1}) {
        CZipEntryInfo info;
        ASSERT_TRUE(reader.GetEntryInfo(i, info));
        char expected[32];
        // Each entry is named and filled with "d<i/1000>/f<i>": index 65536 gives "d065/f065536",
        // both as its name and as its content.
        std::snprintf(expected, sizeof expected, "d%03u/f%06u", static_cast<unsigned>(i / 1000),
                      static_cast<unsigned>(i));
        EXPECT_EQ(info.m_strName, expected);
        EXPECT_EQ(ExtractText(reader, i), expected);
    }
}

}  // namespace
