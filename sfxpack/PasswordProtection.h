#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <openssl/evp.h>

#include <array>
#include <string>

#include "ByteSink.h"
#include "PayloadProtection.h"

// The PWDTEST block for an archive key: blockCount random 16-byte blocks
// whose little-endian words add up to PasswordVerificationTarget (mod 2^32),
// encrypted with AES-128-ECB under the key. Throws CPackError when the random
// source or the cipher fails.
std::vector<std::uint8_t> BuildPasswordTest(const std::vector<std::uint8_t>& key, std::size_t blockCount = 4);

// Hands the bytes written to it on to EncryptAndSend in whole 16-byte
// blocks; only an incomplete block waits here (wiped when it goes), so a
// payload of any size streams through.
class CWholeBlockSink : public CByteSink {
public:
    void Write(std::span<const std::uint8_t> bytes) final;

protected:
    CWholeBlockSink() = default;
    ~CWholeBlockSink() override;

    virtual void EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) = 0;

    std::uint8_t m_pending[16] = {};  // bytes of an incomplete block
    std::size_t m_nPending = 0;
    std::uint64_t m_nWritten = 0;  // all bytes given to Write
};

// Encrypts a ZIP payload on its way to another sink, the way the stub's
// DecryptPayload undoes it: every whole 16-byte block with AES-128-CBC under
// the key, the initial chain block as IV, no padding; a tail of fewer than 16
// bytes goes out plain at Finish. Only a block's worth of bytes waits here,
// so a payload of any size streams through.
class CPayloadEncryptor : public CWholeBlockSink {
public:
    CPayloadEncryptor(const std::vector<std::uint8_t>& key, CByteSink& output);
    CPayloadEncryptor(const CPayloadEncryptor&) = delete;
    CPayloadEncryptor& operator=(const CPayloadEncryptor&) = delete;
    ~CPayloadEncryptor() override;

    // Sends the plain tail; call once, after the last Write.
    void Finish();

private:
    void EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) override;

    CByteSink& m_output;
    EVP_CIPHER_CTX* m_pContext;
    std::vector<std::uint8_t> m_buffer;  // ciphertext on its way out
};

// The keys and the PROTECTION block of an archive in the authenticated
// format, for one password: a fresh random salt and initial chain block,
// PBKDF2-HMAC-SHA256 and HKDF-Expand with OpenSSL (an implementation other
// than the stub's, so that every test of a packed archive checks one against
// the other). The keys are wiped when it goes.
class CAuthenticatedProtection {
public:
    CAuthenticatedProtection(const std::string& password, std::uint32_t iterations = kProtectionIterations,
                             std::uint32_t pieceSize = kProtectionPieceSize);
    ~CAuthenticatedProtection();
    CAuthenticatedProtection(const CAuthenticatedProtection&) = delete;
    CAuthenticatedProtection& operator=(const CAuthenticatedProtection&) = delete;

    // The block's fields; the plain size and the tag once a payload is written.
    CPayloadProtection m_protection;
    std::array<std::uint8_t, kProtectionKeySize> m_encryptionKey{};
    std::array<std::uint8_t, kProtectionKeySize> m_authenticationKey{};
};

// Encrypts a ZIP payload on its way to another sink as the stub's reader
// expects it: AES-256-CBC under the encryption key from the block's initial
// chain block, the last block filled up with zeros; the HMAC-SHA256 of the
// block's header and the SHA-256 of each piece of the stored bytes is the
// block's tag (encrypt-then-MAC). Only a block's worth of bytes waits here,
// and the digest of each piece as it is done.
class CAuthenticatedEncryptor : public CWholeBlockSink {
public:
    CAuthenticatedEncryptor(CAuthenticatedProtection& protection, CByteSink& output);
    CAuthenticatedEncryptor(const CAuthenticatedEncryptor&) = delete;
    CAuthenticatedEncryptor& operator=(const CAuthenticatedEncryptor&) = delete;
    ~CAuthenticatedEncryptor() override;

    // Sends the last block and completes the protection's size and tag;
    // call once, after the last Write.
    void Finish();

private:
    void EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) override;

    CAuthenticatedProtection& m_protection;
    CByteSink& m_output;
    EVP_CIPHER_CTX* m_pCipher;
    EVP_MD_CTX* m_pPieceHash;
    std::uint64_t m_nInPiece = 0;  // stored bytes hashed into the current piece
    std::vector<CSha256Digest> m_pieceDigests;
    std::vector<std::uint8_t> m_buffer;

    void HashStored(std::span<const std::uint8_t> stored);
    void FinishPiece();
};
