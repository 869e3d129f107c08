#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Cryptography.h"

// The authenticated protection format (docs/password-protection.md): the
// block "PROTECTION" beside "ARCHIVE" says how the key comes from the whole
// password (PBKDF2-HMAC-SHA256 with a random salt and many iterations) and
// carries the tag of the stored payload, which is AES-256-CBC encrypted
// (encrypt-then-MAC). The tag is HMAC-SHA256 over the block's header and the
// SHA-256 of each piece of the stored payload, in order: the pieces are
// hashed on every processor, and while the key is still being derived. The
// password is checked by that tag: a wrong password and a changed payload
// are both refused before anything is read out of the payload.

inline constexpr const char* kProtectionBlock = "PROTECTION";
inline constexpr std::size_t kProtectionSaltSize = 16;
inline constexpr std::size_t kProtectionTagSize = 32;
inline constexpr std::size_t kProtectionKeySize = 32;
// Bytes 0 to 55 of the block; the tag follows.
inline constexpr std::size_t kProtectionHeaderSize = 56;
inline constexpr std::size_t kProtectionBlockSize = kProtectionHeaderSize + kProtectionTagSize;
// What sfxpack writes: the OWASP floor of 2023 for PBKDF2-HMAC-SHA256.
inline constexpr std::uint32_t kProtectionIterations = 600000;
// What the stub takes at most (about a minute on a slow processor), so that
// a crafted block cannot make it work for ever.
inline constexpr std::uint32_t kMaxProtectionIterations = 100000000;
// The pieces whose SHA-256 the tag covers: what sfxpack writes, and the
// range of powers of two that the stub takes (the smallest keeps the list of
// digests at 1/128 of the payload).
inline constexpr std::uint32_t kProtectionPieceSize = std::uint32_t{1} << 20;
inline constexpr std::uint32_t kMinProtectionPieceSize = std::uint32_t{1} << 12;
inline constexpr std::uint32_t kMaxProtectionPieceSize = std::uint32_t{1} << 30;

struct CPayloadProtection {
    std::uint32_t m_nIterations = 0;
    std::array<std::uint8_t, kProtectionSaltSize> m_salt{};
    std::array<std::uint8_t, 16> m_initialChainBlock{};
    std::uint64_t m_nPlainSize = 0;
    std::uint32_t m_nPieceSize = kProtectionPieceSize;
    std::array<std::uint8_t, kProtectionTagSize> m_tag{};

    // The block's first 56 bytes, as they are stored.
    [[nodiscard]] std::array<std::uint8_t, kProtectionHeaderSize> Header() const;
    // The whole block.
    [[nodiscard]] std::vector<std::uint8_t> Encode() const;
    // The block read back; nullopt when it is not one of this format (size,
    // magic, version, an iteration count of 0 or above the limit, a piece
    // size that is not a power of two in its range).
    [[nodiscard]] static std::optional<CPayloadProtection> Decode(std::span<const std::uint8_t> block);
};

// The two keys of one password: AES-256 for the payload and HMAC-SHA256 for
// its tag, each HKDF-Expand (RFC 5869, one block) of the PBKDF2 result.
struct CProtectionKeys {
    std::array<std::uint8_t, kProtectionKeySize> m_encryption{};
    std::array<std::uint8_t, kProtectionKeySize> m_authentication{};
    ~CProtectionKeys();
};
[[nodiscard]] CProtectionKeys DeriveProtectionKeys(std::string_view password, const CPayloadProtection& protection);

// The SHA-256 of each piece of `stored` (the last one may be shorter), on
// every processor; `first` runs on this thread while the others hash.
[[nodiscard]] std::vector<CSha256Digest> PieceDigests(std::span<const std::uint8_t> stored, std::uint32_t pieceSize,
                                                      const std::function<void()>& first = nullptr);

// The tag of a stored payload from its pieces' digests: HMAC-SHA256 under
// the authentication key of the block's header followed by the digests.
[[nodiscard]] std::array<std::uint8_t, kProtectionTagSize> ProtectionTag(
    std::span<const std::uint8_t, kProtectionKeySize> authenticationKey, std::span<const CSha256Digest> pieceDigests,
    const CPayloadProtection& protection);

// Checks the password against a stored payload: derives its keys and
// compares the payload's tag with the block's (in constant time). On
// success `encryptionKey` gets the payload's AES-256 key; otherwise it is
// emptied. The stored payload must be the plain size rounded up to whole
// blocks, or nothing is accepted.
bool AuthenticatePayload(std::string_view password, const CPayloadProtection& protection,
                         std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& encryptionKey);
