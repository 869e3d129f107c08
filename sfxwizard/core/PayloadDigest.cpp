#include "PayloadDigest.h"

#include <algorithm>

#include "FileResource.h"
#include "Inflater.h"

std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestBytes(std::uint32_t crc) {
    return {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc >> 16),
            static_cast<std::uint8_t>(crc >> 24)};
}

std::array<std::uint8_t, kPayloadDigestSize> PayloadDigestOf(std::span<const std::uint8_t> payload) {
    return PayloadDigestBytes(Crc32(0, payload));
}

EPayloadDigest CheckPayloadDigest() {
    CMemoryFile digest;
    if (!LoadFileResource(digest, kPayloadDigestBlock)) {
        return EPayloadDigest::Absent;
    }
    CMemoryFile payload;
    if (!LoadFileResource(payload, "ARCHIVE") || digest.GetBytes().size() != kPayloadDigestSize) {
        return EPayloadDigest::Mismatch;
    }
    const auto expected = PayloadDigestOf(payload.GetBytes());
    return std::equal(expected.begin(), expected.end(), digest.GetBytes().begin()) ? EPayloadDigest::Matches
                                                                                  : EPayloadDigest::Mismatch;
}
