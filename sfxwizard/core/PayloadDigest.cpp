/*
 * Computes the CRC-32 digest of the embedded payload and checks it against the stored digest
 * block. PayloadDigestOf cuts the payload into 8 MiB pieces, takes each piece's CRC on
 * ForEachPiece's threads, and then folds the results together in order with Crc32Combine.
 * CheckPayloadDigest loads both resources and compares the four bytes.
 */
#include "PayloadDigest.h"

#include <algorithm>
#include <vector>

#include "Crc32Combine.h"
#include "FileResource.h"
#include "Inflater.h"
#include "PieceWork.h"

// Least significant byte first: a CRC of 0x12345678 is stored as 78 56 34 12.
std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestBytes(std::uint32_t crc) {
    return {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc >> 16),
            static_cast<std::uint8_t>(crc >> 24)};
}

std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestOf(std::span<const std::uint8_t> payload) {
    // Pieces on every processor, put together in order: the first reading
    // of a large mapped payload costs more than the CRC itself.
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    // The piece count rounds up, so a 20 MiB payload gives three pieces and the last holds 4 MiB.
    // An empty payload gives no pieces and a CRC of 0.
    std::vector<std::uint32_t> crcs((payload.size() + kPiece - 1) / kPiece);
    ForEachPiece(crcs.size(), [&](std::size_t i) {
        crcs[i] = Crc32(0, payload.subspan(i * kPiece, std::min(kPiece, payload.size() - i * kPiece)));
    });
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < crcs.size(); ++i) {
        // Crc32Combine needs the length of the piece being appended: 8 MiB for each piece except a
        // shorter last one. The starting 0 stands for the empty prefix.
        crc = Crc32Combine(crc, crcs[i], std::min(kPiece, payload.size() - i * kPiece));
    }
    return PayloadDigestBytes(crc);
}

EPayloadDigest CheckPayloadDigest() {
    CMemoryFile digest;
    if (!LoadFileResource(digest, kPayloadDigestBlock)) {
        return EPayloadDigest::Absent;
    }
    CMemoryFile payload;
    // A missing payload, or a digest block of any size other than four bytes, counts as damage
    // rather than absence.
    if (!LoadFileResource(payload, "ARCHIVE") || digest.GetBytes().size() != kPayloadDigestSize) {
        return EPayloadDigest::Mismatch;
    }
    const auto expected = PayloadDigestOf(payload.GetBytes());
    return std::equal(expected.begin(), expected.end(), digest.GetBytes().begin()) ? EPayloadDigest::Matches
                                                                                  : EPayloadDigest::Mismatch;
}
