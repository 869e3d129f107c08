// Damaged archives: every fault must surface as a CZipException with the
// right reason, at open for the archive's records, at extraction for an
// entry's; never as a crash or a wrong result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ZipFormat.h"
#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipTestSupport;

namespace {

// Offsets in corruptible.zip (see make_python_archives.py).
struct CLayout {
    // Stored data of the first entry begins at this fixed offset, and the second local header at
    // the next; the three zeros are filled in by LayoutOf from the clean archive.
    std::size_t m_nStoredData = 35;
    // The second entry's data also starts 35 bytes past its header, so a 0xff written there sets a
    // deflate block type that is reserved.
    std::size_t m_nSecondHeader = 55;
    // Follows the second entry's compressed data; the cases flip +4 and +12, a CRC and a size
    // field behind a 4-byte signature.
    std::size_t m_nDescriptor = 0;
    std::size_t m_nCentral = 0;
    std::size_t m_nEnd = 0;
};

// Where the fault must surface; an Open failure must also leave the reader closed.
enum class Stage { Open, Extract };

// m_nEntry is the index extracted, read only for Extract cases.
struct CCorruption {
    const char* m_szName;
    std::function<void(std::vector<std::uint8_t>&, const CLayout&)> m_fnDamage;
    Stage m_stage;
    std::uint64_t m_nEntry;
    CZipException::Reason m_nReason;
};

// Each case damages its own copy. Local header fields sit at 8 (method), 14 (CRC), 18 and 22
// (sizes) and 26 (name length); central ones at +8 (flags), +10 (method), +20 and +24 (sizes) and
// +42 (local header offset); the end record at +4 (disk) and +16 (directory offset).
const CCorruption kCorruptions[] = {
    {"StoredDataWithBadCrc", [](auto& b, const CLayout& l) { b[l.m_nStoredData] ^= 0x20; },
     Stage::Extract, 0, CZipException::BadCrc},
    {"DeflatedDataBroken", [](auto& b, const CLayout& l) { b[l.m_nSecondHeader + 35] = 0xff; },
     Stage::Extract, 1, CZipException::BadData},
    {"TruncatedArchive", [](auto& b, const CLayout&) { b.resize(b.size() / 2); },
     Stage::Open, 0, CZipException::NoEndRecord},
    {"EndRecordMissing", [](auto& b, const CLayout& l) { b[l.m_nEnd] = 0; },
     Stage::Open, 0, CZipException::NoEndRecord},
    {"CentralSignatureBroken", [](auto& b, const CLayout& l) { b[l.m_nCentral] = 0; },
     Stage::Open, 0, CZipException::BadArchive},
    {"CentralDirectoryPastEnd", [](auto& b, const CLayout& l) { Put32(b, l.m_nEnd + 16, 0xffffff00); },
     Stage::Open, 0, CZipException::BadArchive},
    {"EntryCountBeyondDirectory", [](auto& b, const CLayout& l) { Put16(b, l.m_nEnd + 8, 0xfffe); Put16(b, l.m_nEnd + 10, 0xfffe); },
     Stage::Open, 0, CZipException::BadArchive},
    {"SecondVolume", [](auto& b, const CLayout& l) { Put16(b, l.m_nEnd + 4, 1); },
     Stage::Open, 0, CZipException::MultiVolume},
    {"LocalSignatureBroken", [](auto& b, const CLayout&) { b[0] = 0; },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"LocalMethodDisagrees", [](auto& b, const CLayout&) { Put16(b, 8, 8); },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"LocalNameLengthDisagrees", [](auto& b, const CLayout&) { Put16(b, 26, 4); },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"LocalCrcDisagrees", [](auto& b, const CLayout&) { b[14] ^= 1; },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"LocalSizeDisagrees", [](auto& b, const CLayout&) { b[22] ^= 1; },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"LocalHeaderPastEnd", [](auto& b, const CLayout& l) { Put32(b, l.m_nCentral + 42, 0x7ffffff0); },
     Stage::Extract, 0, CZipException::BadLocalHeader},
    {"DescriptorCrcDisagrees", [](auto& b, const CLayout& l) { b[l.m_nDescriptor + 4] ^= 1; },
     Stage::Extract, 1, CZipException::BadDataDescriptor},
    {"DescriptorSizeDisagrees", [](auto& b, const CLayout& l) { b[l.m_nDescriptor + 12] ^= 1; },
     Stage::Extract, 1, CZipException::BadDataDescriptor},
    {"UnsupportedMethod", [](auto& b, const CLayout& l) { Put16(b, 8, 12); Put16(b, l.m_nCentral + 10, 12); },
     Stage::Extract, 0, CZipException::UnsupportedMethod},
    {"EncryptedEntry", [](auto& b, const CLayout& l) { Put16(b, l.m_nCentral + 8, ZipFormat::kFlagEncrypted); },
     Stage::Extract, 0, CZipException::Encrypted},
    {"CompressedSizeBeyondData", [](auto& b, const CLayout& l) {
         // Both sizes are forged alike in both headers, so the headers agree and the fault shows
         // up only when the data runs out.
         Put32(b, 18, 0x7fffffff); Put32(b, 22, 0x7fffffff);
         Put32(b, l.m_nCentral + 20, 0x7fffffff); Put32(b, l.m_nCentral + 24, 0x7fffffff); },
     Stage::Extract, 0, CZipException::BadData},
};

// Built once per process by running the Python tool in a temporary folder. If the tool fails, the
// result stays empty and every test stops at its ASSERT instead of reading garbage.
const std::vector<std::uint8_t>& CleanArchive() {
    static const std::vector<std::uint8_t> clean = [] {
        CTempDir dir;
        const std::string command =
            PythonTool() + " handmade " + Quote(dir.Path());
        return std::system(command.c_str()) == 0 ? ReadBytes(dir.Path() / "corruptible.zip")
                                                 : std::vector<std::uint8_t>{};
    }();
    return clean;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CCorruption& value, std::ostream* out) { *out << value.m_szName; }

class ZipReaderCorruptionTest : public testing::TestWithParam<CCorruption> {};

// Opens the clean archive and needs entry 1's compressed size. For example, a size of 100 puts the
// descriptor at 55 + 35 + 100 = 190.
CLayout LayoutOf(const std::vector<std::uint8_t>& clean) {
    CZipReader reader;
    reader.Open(clean);
    CZipEntryInfo second;
    reader.GetEntryInfo(1, second);
    CLayout layout;
    layout.m_nDescriptor = layout.m_nSecondHeader + 35 + static_cast<std::size_t>(second.m_nCompressedSize);
    // Treats the end record as the archive's last bytes, with no comment after it.
    layout.m_nEnd = clean.size() - ZipFormat::kEndRecordSize;
    // Offset 16 of the end record holds where the central directory starts.
    layout.m_nCentral = ZipFormat::Read32(clean, layout.m_nEnd + 16);
    return layout;
}

TEST_P(ZipReaderCorruptionTest, FailsWithItsReason) {
    const CCorruption& corruption = GetParam();
    ASSERT_FALSE(CleanArchive().empty());
    std::vector<std::uint8_t> bytes = CleanArchive();
    // The layout comes from the clean copy, so cases that cut or overwrite records still get valid
    // offsets.
    corruption.m_fnDamage(bytes, LayoutOf(CleanArchive()));

    CZipReader reader;
    try {
        reader.Open(bytes);
        // A case due to fail at Open that opens anyway ends the test here.
        ASSERT_EQ(corruption.m_stage, Stage::Extract) << "opened a damaged archive";
        ExtractBytes(reader, corruption.m_nEntry);
        FAIL() << "extracted a damaged entry";
    } catch (const CZipException& error) {
        EXPECT_EQ(error.GetReason(), corruption.m_nReason) << error.what();
        // Only a failure at extraction leaves the reader open.
        EXPECT_EQ(reader.IsOpen(), corruption.m_stage == Stage::Extract);
    }
}

// Shows the fixture is sound: entry 0 reads as text and entry 1 yields 9000 bytes. A failing case
// then points at the reader, not at the archive.
TEST(ZipReaderCorruptionBaseTest, CleanArchiveReadsBack) {
    ASSERT_FALSE(CleanArchive().empty());
    CZipReader reader;
    reader.Open(CleanArchive());
    EXPECT_EQ(ExtractText(reader, 0), "hello corrupt world\n");
    EXPECT_EQ(ExtractBytes(reader, 1).size(), 9000u);
}

// Each case is named by m_szName, so the names must be unique and valid in test names.
INSTANTIATE_TEST_SUITE_P(Damage, ZipReaderCorruptionTest, testing::ValuesIn(kCorruptions),
                         [](const auto& param) { return std::string(param.param.m_szName); });

}  // namespace
