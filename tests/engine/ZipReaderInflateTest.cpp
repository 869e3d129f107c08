// Deflated entries on each of the reader's decoding paths: decoded whole into
// the reader's buffer (small entries), decoded whole straight into the
// sink's memory (large entries, when the sink maps its output), and decoded
// piece by piece by zlib (large entries otherwise). Each path gives the
// entry's bytes, and each catches a forged CRC, a forged size and damaged
// data with the same reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ZipBuilder.h"
#include "ZipReader.h"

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
    bool m_bBadCrc = false;
    std::int64_t m_nSizeDelta = 0;  // added to the recorded uncompressed size
    std::size_t m_nDataCut = 0;     // bytes cut from the end of the deflated data
};

// One deflated entry "data.txt" with its records as a writer makes them,
// except for what the forgery changes (in both headers alike).
Bytes DeflatedArchive(const Bytes& plain, const SForgery& forgery) {
    CZipBuilder::CEntry entry{"data.txt", std::string(plain.begin(), plain.end()), CZipBuilder::kUnixFile | 0644, 0,
                              forgery.m_bBadCrc, true};
    entry.m_nSizeDelta = forgery.m_nSizeDelta;
    entry.m_nDataCut = forgery.m_nDataCut;
    return CZipBuilder().Add(std::move(entry)).Build();
}

// A sink that can give memory for a whole entry, as a mapped file does.
class CMappingSink : public IEntrySink {
public:
    void Write(std::span<const std::uint8_t> chunk) override { m_written.insert(m_written.end(), chunk.begin(), chunk.end()); }
    bool FillWhole(std::uint64_t size, const Filler& fill) override {
        m_mapped.emplace(static_cast<std::size_t>(size), std::uint8_t{0xcc});
        fill(*m_mapped);
        return true;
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
    {"SmallWithForgedCrc", kSmall, {true, 0, 0}, CZipException::BadCrc, false},
    {"SmallLongerThanItsSize", kSmall, {false, -1, 0}, CZipException::BadData, false},
    {"SmallShorterThanItsSize", kSmall, {false, 1, 0}, CZipException::BadData, false},
    {"SmallCutShort", kSmall, {false, 0, 100}, CZipException::BadData, false},
    {"Large", kLarge, {}, std::nullopt, true},
    {"LargeWithForgedCrc", kLarge, {true, 0, 0}, CZipException::BadCrc, true},
    {"LargeLongerThanItsSize", kLarge, {false, -1, 0}, CZipException::BadData, true},
    {"LargeShorterThanItsSize", kLarge, {false, 1, 0}, CZipException::BadData, true},
    {"LargeCutShort", kLarge, {false, 0, 100}, CZipException::BadData, true},
    // More than deflate can make of the data: never given memory for it.
    {"LargeBeyondDeflatesReach", kLarge, {false, 0x7f000000, 0}, CZipException::BadData, false},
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
