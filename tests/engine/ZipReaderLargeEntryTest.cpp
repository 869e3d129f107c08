// An entry over 4 GiB followed by one whose local header lies past 4 GiB,
// built in an anonymous mapping: the entry's zeros are never written, so
// they cost no memory and the test no disk. The big entry is not read in
// full: its CRC-32 over 4 GiB takes most of a minute here.
#include <sys/mman.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "ZipFormat.h"
#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipTestSupport;
using namespace ZipFormat;

namespace {

// 2^32 + 1 bytes: one more than a 32-bit size field can express, so both sizes must come from the
// ZIP64 extra field, and the entry after it starts past 4 GiB.
constexpr std::uint64_t kBigSize = (std::uint64_t{1} << 32) + 1;
constexpr char kBigName[] = "big.bin";
constexpr char kSmallName[] = "after.txt";
constexpr char kSmallData[] = "after";

// Owns an mmap'd private anonymous range that reads as zeros; MAP_NORESERVE means no swap is
// reserved for the 4 GiB. Copying is deleted so that the range is unmapped only once.
class CAnonymousMapping {
public:
    explicit CAnonymousMapping(std::size_t size)
        : m_pData(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)),
          m_nSize(size) {
        // Untouched pages then read as the shared zero page instead of
        // freshly zeroed huge pages.
        if (m_pData != MAP_FAILED) {
            madvise(m_pData, m_nSize, MADV_NOHUGEPAGE);
        }
    }
    ~CAnonymousMapping() {
        if (m_pData != MAP_FAILED) {
            munmap(m_pData, m_nSize);
        }
    }
    CAnonymousMapping(const CAnonymousMapping&) = delete;
    CAnonymousMapping& operator=(const CAnonymousMapping&) = delete;

    // mmap reports failure with MAP_FAILED rather than null.
    [[nodiscard]] bool IsValid() const { return m_pData != MAP_FAILED; }
    // The span covers the whole range, including the spare bytes beyond the entry that hold the
    // headers and directory.
    [[nodiscard]] std::span<std::uint8_t> Bytes() const { return {static_cast<std::uint8_t*>(m_pData), m_nSize}; }

private:
    void* m_pData;
    std::size_t m_nSize;
};

// CRC-32 of `count` zero bytes, by doubling with crc32_combine.
std::uint32_t CrcOfZeros(std::uint64_t count) {
    // crc holds the CRC of the zeros counted in done; the CRC of empty input is 0, so the first
    // combine yields the block itself.
    uLong crc = 0;
    std::uint64_t done = 0;
    // block starts as the CRC of one zero byte and doubles each pass, so at the top of each pass
    // it covers exactly `length` zeros.
    uLong block = crc32(0, reinterpret_cast<const Bytef*>("\0"), 1);
    for (std::uint64_t length = 1; length <= count; length *= 2) {
        // Each set bit of count appends a run of that many zeros. For count 5: length 1 gives 1
        // zero, length 2 is skipped, and length 4 brings it to 5. All bytes are zero, so the order
        // of the runs does not matter.
        if ((count & length) != 0) {
            crc = crc32_combine(crc, block, static_cast<z_off_t>(length));
            done += length;
        }
        block = crc32_combine(block, block, static_cast<z_off_t>(length));
    }
    // done sums the lengths used, so it equals count only if every set bit was taken.
    EXPECT_EQ(done, count);
    return static_cast<std::uint32_t>(crc);
}

// Copies the name without its terminator and returns the offset just past it.
std::size_t PutName(std::span<std::uint8_t> bytes, std::size_t offset, const char* name) {
    std::memcpy(bytes.data() + offset, name, std::strlen(name));
    return offset + std::strlen(name);
}

// Fields are at their fixed offsets in the local header. 45 is the version needed for ZIP64 (4.5).
// Flags, method and time stay zero from the mapping, so the entry is stored (method 0), which is
// why the compressed and uncompressed sizes are equal.
std::size_t PutLocalHeader(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t crc,
                           std::uint32_t size32, const char* name, std::uint16_t extraLength) {
    Put32(bytes, offset, kLocalHeaderSignature);
    Put16(bytes, offset + 4, 45);
    Put32(bytes, offset + 14, crc);
    Put32(bytes, offset + 18, size32);
    Put32(bytes, offset + 22, size32);
    Put16(bytes, offset + 26, static_cast<std::uint16_t>(std::strlen(name)));
    Put16(bytes, offset + 28, extraLength);
    return PutName(bytes, offset + kLocalHeaderSize, name);
}

// 0x031e is "made by": host 3 (Unix), version 30. Offset 38 holds the external attributes, with
// the Unix mode 0100644 (regular file, rw-r--r--) in the high 16 bits. Offset 42 holds the local
// header offset, or kMax32 when the real offset is in the ZIP64 field.
std::size_t PutCentralHeader(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t crc,
                             std::uint32_t size32, std::uint32_t offset32, const char* name,
                             std::uint16_t extraLength) {
    Put32(bytes, offset, kCentralHeaderSignature);
    Put16(bytes, offset + 4, 0x031e);
    Put16(bytes, offset + 6, 45);
    Put32(bytes, offset + 16, crc);
    Put32(bytes, offset + 20, size32);
    Put32(bytes, offset + 24, size32);
    Put16(bytes, offset + 28, static_cast<std::uint16_t>(std::strlen(name)));
    Put16(bytes, offset + 30, extraLength);
    Put32(bytes, offset + 38, 0100644u << 16);
    Put32(bytes, offset + 42, offset32);
    return PutName(bytes, offset + kCentralHeaderSize, name);
}

TEST(ZipReaderLargeEntryTest, EntryOver4GiBAndHeaderPast4GiBAreRead) {
    const std::uint32_t bigCrc = CrcOfZeros(kBigSize);
    const auto smallCrc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(kSmallData), 5));
    CAnonymousMapping mapping(static_cast<std::size_t>(kBigSize) + 4096);
    if (!mapping.IsValid()) {
        GTEST_SKIP() << "the system refuses a 4 GiB address range";
    }
    const auto bytes = mapping.Bytes();

    // Local header with ZIP64 sizes, the zeros, then the small entry.
    std::size_t pos = PutLocalHeader(bytes, 0, bigCrc, kMax32, kBigName, 20);
    // A 20-byte extra field: a 4-byte tag and length, then the uncompressed and compressed sizes,
    // 8 bytes each, in that order.
    Put16(bytes, pos, kExtraZip64);
    Put16(bytes, pos + 2, 16);
    Put64(bytes, pos + 4, kBigSize);
    Put64(bytes, pos + 12, kBigSize);
    // Past the header, its extra field and the 2^32 + 1 zeros, so this offset cannot fit in 32
    // bits.
    const std::size_t smallOffset = pos + 20 + static_cast<std::size_t>(kBigSize);
    pos = PutLocalHeader(bytes, smallOffset, smallCrc, 5, kSmallName, 0);
    pos = PutName(bytes, pos, kSmallData);

    // Central directory: ZIP64 sizes for the first, ZIP64 offset for the second.
    const std::size_t directory = pos;
    // Offset 0 fits in 32 bits, so this ZIP64 field carries only the two sizes.
    pos = PutCentralHeader(bytes, pos, bigCrc, kMax32, 0, kBigName, 20);
    Put16(bytes, pos, kExtraZip64);
    Put16(bytes, pos + 2, 16);
    Put64(bytes, pos + 4, kBigSize);
    Put64(bytes, pos + 12, kBigSize);
    // The sizes (5) fit in 32 bits, but the offset does not: kMax32 marks it, and the 12-byte
    // extra field holds only the 8-byte offset.
    pos = PutCentralHeader(bytes, pos + 20, smallCrc, 5, kMax32, kSmallName, 12);
    Put16(bytes, pos, kExtraZip64);
    Put16(bytes, pos + 2, 8);
    Put64(bytes, pos + 4, smallOffset);
    pos += 12;

    const std::size_t record = pos;
    // The size field excludes the 12 bytes of signature and size itself. Offsets 24 and 32 hold
    // the entry counts (this disk and total), 40 the directory's size, and 48 its offset; the disk
    // numbers stay zero.
    Put32(bytes, record, kZip64EndRecordSignature);
    Put64(bytes, record + 4, kZip64EndRecordSize - 12);
    Put64(bytes, record + 24, 2);
    Put64(bytes, record + 32, 2);
    Put64(bytes, record + 40, record - directory);
    Put64(bytes, record + 48, directory);
    pos = record + kZip64EndRecordSize;
    Put32(bytes, pos, kZip64LocatorSignature);
    // The locator points to the ZIP64 end record and gives a total of 1 disk.
    Put64(bytes, pos + 8, record);
    Put32(bytes, pos + 16, 1);
    pos += kZip64LocatorSize;
    Put32(bytes, pos, kEndRecordSignature);
    // Every count, size and offset in the classic end record is at its maximum marker, so the
    // reader must take them from the ZIP64 record.
    Put16(bytes, pos + 8, kMax16);
    Put16(bytes, pos + 10, kMax16);
    Put32(bytes, pos + 12, kMax32);
    Put32(bytes, pos + 16, kMax32);
    pos += kEndRecordSize;

    CZipReader reader;
    // Cut at the end record, so the spare tail of the mapping does not sit between the end record
    // and the end of the data.
    reader.Open(bytes.first(pos));
    ASSERT_EQ(reader.GetCount(), 2u);
    CZipEntryInfo info;
    ASSERT_TRUE(reader.GetEntryInfo(0, info));
    EXPECT_EQ(info.m_strName, kBigName);
    EXPECT_EQ(info.m_nUncompressedSize, kBigSize);
    // Reading the small entry proves that its offset past 4 GiB was taken from the ZIP64 extra
    // field.
    EXPECT_EQ(ExtractText(reader, 1), kSmallData);

    // The first chunk shows that the ZIP64 local header was accepted.
    struct CFirstChunk {
        std::size_t m_nSize;
    };
    try {
        // Throwing from the first chunk stops the extraction before it reads 4 GiB; the exception
        // passes out through Extract to the catch below.
        reader.Extract(0, [](std::span<const std::uint8_t> chunk) { throw CFirstChunk{chunk.size()}; });
        FAIL() << "no data delivered";
    } catch (const CFirstChunk& first) {
        // The stored data is far larger than the buffer, so the first chunk is a full buffer.
        EXPECT_EQ(first.m_nSize, CZipReader::kBufferSize);
    }
}

}  // namespace
