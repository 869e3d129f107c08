#pragma once

// The authenticated protection format written with OpenSSL alone, from its
// description in docs/password-protection.md: an implementation apart from
// the stub's (nettle or BCrypt for the keys and the tag, our own AES), so
// that the tests hold one against the other.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OpenSslAes.h"
#include "PayloadProtection.h"

namespace protected_format {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Hmac(const Bytes& key, const Bytes& data) {
    unsigned char tag[32];
    unsigned length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), tag, &length) ==
        nullptr) {
        throw std::runtime_error("OpenSSL HMAC failed");
    }
    return Bytes(tag, tag + length);
}

struct CProtectedPayload {
    Bytes m_stored;      // the ARCHIVE block
    Bytes m_protection;  // the PROTECTION block
};

inline Bytes Sha256(const std::uint8_t* data, std::size_t size) {
    unsigned char digest[32];
    if (SHA256(data, size, digest) == nullptr) {
        throw std::runtime_error("OpenSSL SHA-256 failed");
    }
    return Bytes(digest, digest + 32);
}

// Encrypts `zip` for `password` with this salt, initial chain block,
// iteration count and piece size (tests use few iterations and small pieces;
// sfxpack writes 600,000 and 1 MiB).
inline CProtectedPayload Protect(const Bytes& zip, std::string_view password, std::uint32_t iterations,
                                 std::uint8_t seed = 1, std::uint32_t pieceSize = kMinProtectionPieceSize) {
    CPayloadProtection protection;
    protection.m_nIterations = iterations;
    protection.m_nPieceSize = pieceSize;
    for (std::size_t i = 0; i < 16; ++i) {
        protection.m_salt[i] = static_cast<std::uint8_t>(seed * 37 + i);
        protection.m_initialChainBlock[i] = static_cast<std::uint8_t>(seed * 101 + 3 * i);
    }
    protection.m_nPlainSize = zip.size();
    Bytes master(32);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), protection.m_salt.data(), 16,
                          static_cast<int>(iterations), EVP_sha256(), 32, master.data()) != 1) {
        throw std::runtime_error("OpenSSL PBKDF2 failed");
    }
    const auto expand = [&](std::string_view info) {
        Bytes input(info.begin(), info.end());
        input.push_back(1);
        return Hmac(master, input);
    };
    const Bytes encryptionKey = expand("sfxwizard payload encryption");
    const Bytes authenticationKey = expand("sfxwizard payload authentication");
    Bytes padded = zip;
    padded.resize((zip.size() + 15) / 16 * 16, 0);
    const Bytes iv(protection.m_initialChainBlock.begin(), protection.m_initialChainBlock.end());
    CProtectedPayload result;
    result.m_stored = openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Cbc, encryptionKey, iv, padded);
    const auto header = protection.Header();
    Bytes authenticated(header.begin(), header.end());
    for (std::size_t offset = 0; offset < result.m_stored.size(); offset += pieceSize) {
        const Bytes digest = Sha256(result.m_stored.data() + offset, std::min<std::size_t>(pieceSize, result.m_stored.size() - offset));
        authenticated.insert(authenticated.end(), digest.begin(), digest.end());
    }
    const Bytes tag = Hmac(authenticationKey, authenticated);
    std::copy(tag.begin(), tag.end(), protection.m_tag.begin());
    result.m_protection = protection.Encode();
    return result;
}

}  // namespace protected_format
