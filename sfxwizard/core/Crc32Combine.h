#pragma once

#include <cstdint>

// The CRC-32 of two pieces of bytes joined, from the CRC-32 of each and the
// length of the second: the pieces of a large block can then be checked on
// several processors at once and their CRCs put together in order.
[[nodiscard]] std::uint32_t Crc32Combine(std::uint32_t firstCrc, std::uint32_t secondCrc, std::uint64_t secondLength);
