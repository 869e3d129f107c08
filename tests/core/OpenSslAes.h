#pragma once

// AES-128 and AES-256 through OpenSSL's libcrypto: the independent implementation that the
// tests hold our cipher and our archive format against.

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace openssl_aes {

using Bytes = std::vector<std::uint8_t>;

enum class Direction { Encrypt, Decrypt };
enum class Mode { Ecb, Cbc };

// Runs AES without padding over data, whose size must be a multiple of 16:
// AES-128 with a 16-byte key, AES-256 with a 32-byte one.
inline Bytes Run(Direction direction, Mode mode, const Bytes& key, const Bytes& iv, const Bytes& data) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    const bool wide = key.size() == 32;
    const EVP_CIPHER* cipher = mode == Mode::Ecb ? (wide ? EVP_aes_256_ecb() : EVP_aes_128_ecb())
                                                 : (wide ? EVP_aes_256_cbc() : EVP_aes_128_cbc());
    const int encrypt = direction == Direction::Encrypt ? 1 : 0;
    if (!context || (key.size() != 16 && !wide) ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), mode == Mode::Ecb ? nullptr : iv.data(),
                          encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        throw std::runtime_error("OpenSSL cipher set-up failed");
    }
    Bytes out(data.size() + 16);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) != 1) {
        throw std::runtime_error("OpenSSL cipher failed");
    }
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

inline Bytes RandomBytes(std::mt19937& random, std::size_t size) {
    std::uniform_int_distribution<unsigned> byte(0, 255);
    Bytes bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(byte(random));
    }
    return bytes;
}

}  // namespace openssl_aes
