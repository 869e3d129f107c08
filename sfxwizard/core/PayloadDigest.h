#pragma once

#include <array>
#include <cstdint>
#include <span>

// The digest of the payload: a block "ARCHIVECRC" beside "ARCHIVE" holds
// the CRC-32 (the ZIP polynomial) of the ARCHIVE block's bytes as stored,
// encrypted or not, as 4 little-endian bytes. The packer writes it; the stub
// compares the payload with it before it reads anything out of the payload,
// so that a damaged archive is refused before the first file is written.
// Archives without the block (made by another packer) are read as before.
//
// A CRC-32 finds accidental damage (every burst of up to 32 flipped bits,
// every odd number of flipped bits, and all else but one change in 2^32); it
// is no defence against a deliberate change, which can fix the CRC up: the
// protected format's authentication is that defence.

inline constexpr const char* kPayloadDigestBlock = "ARCHIVECRC";
inline constexpr std::size_t kPayloadDigestSize = 4;

// The digest block's bytes for a payload whose CRC-32 is `crc`, and for a
// payload at hand.
[[nodiscard]] std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestBytes(std::uint32_t crc);
[[nodiscard]] std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestOf(std::span<const std::uint8_t> payload);

enum class EPayloadDigest {
    Matches,   // the payload is the one that was packed
    Absent,    // no digest block: nothing to compare with
    Mismatch,  // damaged: the payload or the digest block itself
};

// Compares the embedded "ARCHIVE" block with the embedded digest block.
[[nodiscard]] EPayloadDigest CheckPayloadDigest();
