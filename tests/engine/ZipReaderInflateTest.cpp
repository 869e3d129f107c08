// Deflated entries on each of the reader's decoding paths: decoded whole into
// the reader's buffer (small entries), decoded whole straight into the
// sink's memory (large entries, when the sink maps its output), and decoded
// piece by piece by zlib (large entries otherwise). Each path gives the
// entry's bytes, and each catches a forged CRC, a forged size and damaged
// data with the same reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ZipBuilder.h"
#include "ZipFormat.h"
#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipFormat;
using ZipTestSupport::Put16;
using ZipTestSupport::Put32;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TextLike(std::size_t size) {
    std::string text;
    for (std::uint32_t state = 7; text.size() < size;) {
        state = state * 1103515245u + 12345u;
        text += "word" + std::to_string(state >> 20) + ((state >> 8) % 7 == 0 ? "\n" : " ");
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

struct SForgery {
    std::uint32_t m_nCrcXor = 0;
    std::int64_t m_nSizeDelta = 0;        // added to the recorded uncompressed size
    std::size_t m_nDataCut = 0;           // bytes cut from the end of the deflated data
};

// One deflated entry "data.txt" with its records as a writer makes them,
// except for what the forgery changes (in both headers alike).
Bytes DeflatedArchive(const Bytes& plain, const SForgery& forgery) {
    Bytes data = RawDeflate(plain);
    data.resize(data.size() - forgery.m_nDataCut);
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))) ^ forgery.m_nCrcXor;
    const auto size = static_cast<std::uint32_t>(static_cast<std::int64_t>(plain.size()) + forgery.m_nSizeDelta);
    const std::string name = "data.txt";

    Bytes out(kLocalHeaderSize);
    Put32(out, 0, kLocalHeaderSignature);
    Put16(out, 4, 20);
    Put16(out, 8, kMethodDeflated);
    Put32(out, 14, crc);
    Put32(out, 18, static_cast<std::uint32_t>(data.size()));
    Put32(out, 22, size);
    Put16(out, 26, static_cast<std::uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());

    const std::size_t central = out.size();
    out.resize(central + kCentralHeaderSize);
    Put32(out, central, kCentralHeaderSignature);
    Put16(out, central + 4, 20);
    Put16(out, central + 6, 20);
    Put16(out, central + 10, kMethodDeflated);
    Put32(out, central + 16, crc);
    Put32(out, central + 20, static_cast<std::uint32_t>(data.size()));
    Put32(out, central + 24, size);
    Put16(out, central + 28, static_cast<std::uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    const std::size_t end = out.size();
    out.resize(end + kEndRecordSize);
    Put32(out, end, kEndRecordSignature);
    Put16(out, end + 8, 1);
    Put16(out, end + 10, 1);
    Put32(out, end + 12, static_cast<std::uint32_t>(end - central));
    Put32(out, end + 16, static_cast<std::uint32_t>(central));
    return out;
}

// A sink that can give memory for a whole entry, as a mapped file does.
class CMappingSink : public IEntrySink {
public:
    void Write(std::span<const std::uint8_t> chunk) override { m_written.insert(m_written.end(), chunk.begin(), chunk.end()); }
    std::span<std::uint8_t> MapWhole(std::uint64_t size) override {
        m_mapped.emplace(static_cast<std::size_t>(size), std::uint8_t{0xcc});
        return *m_mapped;
    }
    [[nodiscard]] Bytes Content() const { return m_mapped ? *m_mapped : m_written; }

    Bytes m_written;
    std::optional<Bytes> m_mapped;
};

struct SInflateCase {
    const char* m_szName;
    std::size_t m_nSize;
    SForgery m_forgery;
    std::optional<CZipException::Reason> m_reason;  // none: the entry is good
    bool m_bMapsWhenItCan;  // a sink that maps its output gets the entry decoded into its memory
};

void PrintTo(const SInflateCase& value, std::ostream* out) { *out << value.m_szName; }

constexpr std::size_t kSmall = 100 << 10;
constexpr std::size_t kLarge = CZipReader::kWholeEntryLimit + (1 << 20) + 7;

const SInflateCase kCases[] = {
    {"Small", kSmall, {}, std::nullopt, false},
    {"SmallWithForgedCrc", kSmall, {0x10, 0, 0}, CZipException::BadCrc, false},
    {"SmallLongerThanItsSize", kSmall, {0, -1, 0}, CZipException::BadData, false},
    {"SmallShorterThanItsSize", kSmall, {0, 1, 0}, CZipException::BadData, false},
    {"SmallCutShort", kSmall, {0, 0, 100}, CZipException::BadData, false},
    {"Large", kLarge, {}, std::nullopt, true},
    {"LargeWithForgedCrc", kLarge, {0x10, 0, 0}, CZipException::BadCrc, true},
    {"LargeLongerThanItsSize", kLarge, {0, -1, 0}, CZipException::BadData, true},
    {"LargeShorterThanItsSize", kLarge, {0, 1, 0}, CZipException::BadData, true},
    {"LargeCutShort", kLarge, {0, 0, 100}, CZipException::BadData, true},
    // More than deflate can make of the data: never given memory for it.
    {"LargeBeyondDeflatesReach", kLarge, {0, 0x7f000000, 0}, CZipException::BadData, false},
};

class ZipReaderInflateTest : public testing::TestWithParam<SInflateCase> {
protected:
    static const Bytes& Plain(std::size_t size) {
        static const Bytes small = TextLike(kSmall);
        static const Bytes large = TextLike(kLarge);
        return size == kSmall ? small : large;
    }
};

TEST_P(ZipReaderInflateTest, DecodesTheEntryOrFailsWithItsReasonOnEveryPath) {
    const SInflateCase& entry = GetParam();
    const Bytes& plain = Plain(entry.m_nSize);
    const Bytes archive = DeflatedArchive(plain, entry.m_forgery);
    CZipReader reader;
    reader.Open(archive);

    // Through a plain function: whole into the reader's buffer, or by zlib.
    Bytes streamed;
    std::optional<CZipException::Reason> streamedReason;
    try {
        reader.Extract(0, [&](std::span<const std::uint8_t> chunk) { streamed.insert(streamed.end(), chunk.begin(), chunk.end()); });
    } catch (const CZipException& e) {
        streamedReason = e.GetReason();
    }
    // Through a sink that maps its output.
    CMappingSink sink;
    std::optional<CZipException::Reason> mappedReason;
    try {
        reader.Extract(0, sink);
    } catch (const CZipException& e) {
        mappedReason = e.GetReason();
    }

    EXPECT_EQ(streamedReason, entry.m_reason);
    EXPECT_EQ(mappedReason, entry.m_reason);
    EXPECT_EQ(sink.m_mapped.has_value(), entry.m_bMapsWhenItCan);
    if (!entry.m_reason) {
        EXPECT_TRUE(streamed == plain);
        EXPECT_TRUE(sink.Content() == plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipReaderInflateTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SInflateCase>& inflateCase) {
                             return std::string(inflateCase.param.m_szName);
                         });

// The reader's own memory stays bounded whatever the entry: a large entry
// reaches a plain function in pieces, never whole.
TEST(ZipReaderInflateLimits, HandsALargeEntryToAFunctionInPieces) {
    const Bytes plain = TextLike(kLarge);
    const Bytes archive = DeflatedArchive(plain, {});
    CZipReader reader;
    reader.Open(archive);
    std::size_t largest = 0;
    std::size_t total = 0;
    reader.Extract(0, [&](std::span<const std::uint8_t> chunk) {
        largest = std::max(largest, chunk.size());
        total += chunk.size();
    });
    EXPECT_EQ(total, kLarge);
    EXPECT_LE(largest, CZipReader::kBufferSize);
}

}  // namespace
