#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The authenticated protection format (docs/password-protection.md): the
// block "PROTECTION" beside "ARCHIVE" says how the key comes from the whole
// password (PBKDF2-HMAC-SHA256 with a random salt and many iterations) and
// carries the HMAC-SHA256 tag of the stored payload, which is AES-256-CBC
// encrypted (encrypt-then-MAC). The password is checked by that tag: a wrong
// password and a changed payload are both refused before anything is read
// out of the payload.

inline constexpr const char* kProtectionBlock = "PROTECTION";
inline constexpr std::size_t kProtectionSaltSize = 16;
inline constexpr std::size_t kProtectionTagSize = 32;
inline constexpr std::size_t kProtectionKeySize = 32;
// Bytes 0 to 51 of the block; the tag follows.
inline constexpr std::size_t kProtectionHeaderSize = 52;
inline constexpr std::size_t kProtectionBlockSize = kProtectionHeaderSize + kProtectionTagSize;
// What sfxpack writes: the OWASP floor of 2023 for PBKDF2-HMAC-SHA256.
inline constexpr std::uint32_t kProtectionIterations = 600000;
// What the stub takes at most (about a minute on a slow processor), so that
// a crafted block cannot make it work for ever.
inline constexpr std::uint32_t kMaxProtectionIterations = 100000000;

struct CPayloadProtection {
    std::uint32_t m_nIterations = 0;
    std::array<std::uint8_t, kProtectionSaltSize> m_salt{};
    std::array<std::uint8_t, 16> m_initialChainBlock{};
    std::uint64_t m_nPlainSize = 0;
    std::array<std::uint8_t, kProtectionTagSize> m_tag{};

    // The block's first 52 bytes, as they are stored.
    [[nodiscard]] std::array<std::uint8_t, kProtectionHeaderSize> Header() const;
    // The whole block.
    [[nodiscard]] std::vector<std::uint8_t> Encode() const;
    // The block read back; nullopt when it is not one of this format (size,
    // magic, version, an iteration count of 0 or above the limit).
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

// The tag of a stored payload: HMAC-SHA256 under the authentication key of
// the stored payload followed by the block's header.
[[nodiscard]] std::array<std::uint8_t, kProtectionTagSize> ProtectionTag(
    std::span<const std::uint8_t, kProtectionKeySize> authenticationKey, std::span<const std::uint8_t> stored,
    const CPayloadProtection& protection);

// Checks the password against a stored payload: derives its keys and
// compares the payload's tag with the block's (in constant time). On
// success `encryptionKey` gets the payload's AES-256 key; otherwise it is
// emptied. The stored payload must be the plain size rounded up to whole
// blocks, or nothing is accepted.
bool AuthenticatePayload(std::string_view password, const CPayloadProtection& protection,
                         std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& encryptionKey);
