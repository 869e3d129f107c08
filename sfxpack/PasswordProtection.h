#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <openssl/evp.h>

#include "ByteSink.h"

// The PWDTEST block for an archive key: blockCount random 16-byte blocks
// whose little-endian words add up to PasswordVerificationTarget (mod 2^32),
// encrypted with AES-128-ECB under the key. Throws CPackError when the random
// source or the cipher fails.
std::vector<std::uint8_t> BuildPasswordTest(const std::vector<std::uint8_t>& key, std::size_t blockCount = 4);

// Encrypts a ZIP payload on its way to another sink, the way the stub's
// DecryptPayload undoes it: every whole 16-byte block with AES-128-CBC under
// the key, the initial chain block as IV, no padding; a tail of fewer than 16
// bytes goes out plain at Finish. Only a block's worth of bytes waits here,
// so a payload of any size streams through.
class CPayloadEncryptor : public CByteSink {
public:
    CPayloadEncryptor(const std::vector<std::uint8_t>& key, CByteSink& output);
    CPayloadEncryptor(const CPayloadEncryptor&) = delete;
    CPayloadEncryptor& operator=(const CPayloadEncryptor&) = delete;
    ~CPayloadEncryptor() override;

    void Write(std::span<const std::uint8_t> bytes) override;
    // Sends the plain tail; call once, after the last Write.
    void Finish();

private:
    void EncryptAndSend(std::span<const std::uint8_t> wholeBlocks);

    CByteSink& m_output;
    EVP_CIPHER_CTX* m_pContext;
    std::vector<std::uint8_t> m_buffer;  // ciphertext on its way out
    std::uint8_t m_pending[16] = {};     // bytes of an incomplete block
    std::size_t m_nPending = 0;
};
