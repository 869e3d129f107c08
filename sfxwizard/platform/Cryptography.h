#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The primitives of the authenticated protection format, from code that
// others keep: nettle, linked statically, on Linux (posix/CryptographyNettle.cpp);
// the system's own BCrypt, loaded from the system folder, on Windows
// (win32/CryptographyBCrypt.cpp). Both throw CTextException when the
// primitive cannot be had (a BCrypt that refuses), never return a wrong key.

inline constexpr std::size_t kSha256Size = 32;
using CSha256Digest = std::array<std::uint8_t, kSha256Size>;

// PBKDF2 (RFC 8018) with HMAC-SHA256: fills `key` from the password's bytes,
// the salt and the iteration count.
void DerivePbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key);

// SHA-256 (FIPS 180-4) of whole pieces of bytes, one after another. An
// object serves one thread at a time; each thread that hashes has its own.
class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    [[nodiscard]] CSha256Digest Digest(std::span<const std::uint8_t> bytes);

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
};

// HMAC-SHA256 (RFC 2104) over bytes that arrive in pieces. The key and the
// state are wiped when the object goes.
class CHmacSha256 {
public:
    explicit CHmacSha256(std::span<const std::uint8_t> key);
    ~CHmacSha256();
    CHmacSha256(const CHmacSha256&) = delete;
    CHmacSha256& operator=(const CHmacSha256&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The tag of everything given; call once.
    [[nodiscard]] CSha256Digest Finish();

private:
    struct CState;
    std::unique_ptr<CState> m_pState;
};
