// The piecewise decoder (zlib's callback decoder) and the CRC-32 by our own
// tables, which the Windows build uses for every entry: exact bytes however
// the input is cut, its faults as CZipException, and whatever the caller's
// reader or writer throws passed on unchanged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "Crc32Combine.h"
#include "Inflater.h"
#include "ZipBuilder.h"
#include "ZipException.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9) ^ (i >> 13));
    }
    return bytes;
}

struct SDecoded {
    Bytes m_output;
    std::size_t m_nLargestPiece = 0;
};

// Decodes `input` handed over in pieces of `pieceSize` bytes.
SDecoded Decode(CStreamInflater& inflater, std::span<const std::uint8_t> input, std::size_t pieceSize) {
    SDecoded decoded;
    inflater.Inflate(
        [&]() {
            const std::size_t count = std::min(pieceSize, input.size());
            const auto piece = input.first(count);
            input = input.subspan(count);
            return piece;
        },
        [&](std::span<const std::uint8_t> piece) {
            decoded.m_output.insert(decoded.m_output.end(), piece.begin(), piece.end());
            decoded.m_nLargestPiece = std::max(decoded.m_nLargestPiece, piece.size());
        });
    return decoded;
}

struct SOwnError {};

TEST(StreamInflater, DecodesExactlyHoweverTheInputIsCut) {
    const Bytes plain = Pattern(200000);
    const Bytes packed = RawDeflate(plain);
    CStreamInflater inflater;
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{1000}, packed.size()}) {
        const SDecoded decoded = Decode(inflater, packed, pieceSize);
        EXPECT_EQ(decoded.m_output, plain) << pieceSize;
        EXPECT_LE(decoded.m_nLargestPiece, CStreamInflater::kWindowSize) << pieceSize;
    }
    EXPECT_TRUE(Decode(inflater, RawDeflate({}), 1).m_output.empty());
}

TEST(StreamInflater, RefusesCutAndDamagedDataAndStaysUsable) {
    const Bytes plain = Pattern(100000);
    const Bytes packed = RawDeflate(plain);
    Bytes damaged = packed;
    damaged[0] = 0x07;  // the last block, of the reserved type
    const struct {
        const char* m_pszCase;
        std::span<const std::uint8_t> m_input;
    } refused[] = {
        {"cut in the middle", std::span(packed).first(packed.size() / 2)},
        {"no data", {}},
        {"damaged", damaged},
    };
    CStreamInflater inflater;
    for (const auto& item : refused) {
        try {
            static_cast<void>(Decode(inflater, item.m_input, 64));
            ADD_FAILURE() << item.m_pszCase << ": nothing thrown";
        } catch (const CZipException& error) {
            EXPECT_EQ(error.GetReason(), CZipException::BadData) << item.m_pszCase;
        }
    }
    EXPECT_EQ(Decode(inflater, packed, 64).m_output, plain);
}

TEST(StreamInflater, PassesOnWhatTheReaderOrTheWriterThrows) {
    const Bytes packed = RawDeflate(Pattern(100000));
    CStreamInflater inflater;
    int writes = 0;
    EXPECT_THROW(inflater.Inflate([&] { return std::span<const std::uint8_t>(packed); },
                                  [&](std::span<const std::uint8_t>) {
                                      if (++writes == 2) {
                                          throw SOwnError{};
                                      }
                                  }),
                 SOwnError);
    EXPECT_EQ(writes, 2);
    EXPECT_THROW(inflater.Inflate([]() -> std::span<const std::uint8_t> { throw SOwnError{}; },
                                  [](std::span<const std::uint8_t>) {}),
                 SOwnError);
}

TEST(Crc32ByTables, AgreesWithZlibAtEveryLengthAlignmentAndSplit) {
    const Bytes bytes = Pattern(5000);
    const auto zlibCrc = [](std::span<const std::uint8_t> part) {
        return static_cast<std::uint32_t>(crc32(0, part.data(), static_cast<uInt>(part.size())));
    };
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32ByTables(0, check), 0xCBF43926U);
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; length < 40; ++length) {
            const auto part = std::span(bytes).subspan(offset, length);
            EXPECT_EQ(Crc32ByTables(0, part), zlibCrc(part)) << offset << " " << length;
        }
    }
    for (std::size_t split = 0; split <= 100; ++split) {
        const auto whole = std::span(bytes).first(100);
        EXPECT_EQ(Crc32ByTables(Crc32ByTables(0, whole.first(split)), whole.subspan(split)), zlibCrc(whole)) << split;
    }
    EXPECT_EQ(Crc32ByTables(0, bytes), zlibCrc(bytes));
}

// Two pieces' CRCs put together give the CRC of the whole, wherever it is
// cut, an empty piece on either side among them.
TEST(Crc32Combine, GivesTheCrcOfTheWholeAtEverySplit) {
    const Bytes bytes = Pattern(5000);
    const std::span whole(bytes);
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{255},
                                    std::size_t{4096}, std::size_t{4999}, std::size_t{5000}}) {
        const std::uint32_t first = Crc32(0, whole.first(split));
        const std::uint32_t second = Crc32(0, whole.subspan(split));
        EXPECT_EQ(Crc32Combine(first, second, whole.size() - split), Crc32(0, whole)) << split;
    }
}

// The CRC of the build (libdeflate's on Linux, the tables on Windows) runs
// on over pieces of every kind, an empty one without any memory among them
// (a folder's data on its way through a digesting sink).
TEST(Crc32, RunsOnOverPiecesAndKeepsItsValueOverAnEmptyOne) {
    const Bytes bytes = Pattern(300);
    const auto whole = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    std::uint32_t crc = Crc32(0, std::span(bytes).first(100));
    crc = Crc32(crc, std::span<const std::uint8_t>());
    crc = Crc32(crc, std::span(bytes).subspan(100, 0));
    crc = Crc32(crc, std::span(bytes).subspan(100));
    EXPECT_EQ(crc, whole);
}

}  // namespace
