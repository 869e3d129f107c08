#include "Inflater.h"

namespace {

constexpr std::size_t kRows = 16;

// m_rows[0] is the classic byte-at-a-time table of the reflected polynomial
// 0xEDB88320; m_rows[k][b] is the CRC of byte b followed by k zero bytes,
// so that sixteen bytes are folded in with sixteen independent lookups.
struct SCrcTables {
    std::uint32_t m_rows[kRows][256];

    SCrcTables() noexcept {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t crc = byte;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ ((crc & 1U) != 0 ? 0xEDB88320U : 0U);
            }
            m_rows[0][byte] = crc;
        }
        for (std::size_t byte = 0; byte < 256; ++byte) {
            for (std::size_t row = 1; row < kRows; ++row) {
                const std::uint32_t previous = m_rows[row - 1][byte];
                m_rows[row][byte] = (previous >> 8) ^ m_rows[0][previous & 0xFFU];
            }
        }
    }
};

// Filled before main (in .bss, not in the file); nothing computes a CRC
// while the program's objects are still being set up.
const SCrcTables g_tables;

std::uint32_t Row(std::size_t row, std::uint32_t index) {
    return g_tables.m_rows[row][index & 0xFFU];
}

// One load on a little-endian machine.
std::uint32_t LittleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::uint32_t Crc32ByTables(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    std::uint32_t value = ~crc;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left >= kRows) {
        const std::uint32_t a = value ^ LittleEndian32(p);
        const std::uint32_t b = LittleEndian32(p + 4);
        const std::uint32_t c = LittleEndian32(p + 8);
        const std::uint32_t d = LittleEndian32(p + 12);
        value = Row(15, a) ^ Row(14, a >> 8) ^ Row(13, a >> 16) ^ Row(12, a >> 24) ^  //
                Row(11, b) ^ Row(10, b >> 8) ^ Row(9, b >> 16) ^ Row(8, b >> 24) ^    //
                Row(7, c) ^ Row(6, c >> 8) ^ Row(5, c >> 16) ^ Row(4, c >> 24) ^      //
                Row(3, d) ^ Row(2, d >> 8) ^ Row(1, d >> 16) ^ Row(0, d >> 24);
        p += kRows;
        left -= kRows;
    }
    for (; left != 0; --left, ++p) {
        value = (value >> 8) ^ Row(0, value ^ *p);
    }
    return ~value;
}
