/*
 * Encrypts archive payloads for the two password formats and builds the data that checks a
 * password. For the legacy format, BuildPasswordTest makes the PWDTEST block and CPayloadEncryptor
 * streams AES-128-CBC ciphertext. For the authenticated format, CAuthenticatedProtection derives
 * two keys and fills the PROTECTION fields, and CAuthenticatedEncryptor streams AES-256-CBC
 * ciphertext while hashing it piece by piece. Both encryptors take bytes through
 * CWholeBlockSink::Write, which hands them whole blocks only, and both need Finish after the last
 * Write. The authenticated encryptor writes the size and tag back into the
 * CAuthenticatedProtection it holds by reference, so that object must outlive it.
 */
#include "PasswordProtection.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

#include "ArchiveKeyTables.h"
#include "PackErrors.h"
#include "SecureZero.h"

namespace {

// The AES block size for both AES-128 and AES-256, and also the size of the pending buffer in
// CWholeBlockSink.
constexpr std::size_t kBlockSize = 16;

// AES-128 encryption of whole blocks in place (EVP allows the input and the
// output to be the same buffer); CBC carries its chain over the chunks.
void EncryptWholeBlocks(const EVP_CIPHER* cipher, const std::vector<std::uint8_t>& key, const std::uint8_t* iv,
                        std::span<std::uint8_t> blocks) {
    // The unique_ptr frees the context on every exit, including each throw below.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    // Padding is turned off so the output is exactly as long as the input; with padding on, the
    // final call would append a whole extra block.
    if (!context || key.size() != kBlockSize ||
        EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        throw CPackError("cannot set up the AES-128 cipher");
    }
    // EVP counts in int: feed at most 1 GiB, a whole number of blocks, at a time.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    // 2^30 is a multiple of 16 and fits in an int, and blocks holds whole blocks, so every chunk
    // is block-aligned too. Example: 2.5 GiB goes in as 1 GiB, 1 GiB and 0.5 GiB.
    for (std::size_t offset = 0; offset < blocks.size(); offset += kChunk) {
        const std::size_t count = std::min(kChunk, blocks.size() - offset);
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), blocks.data() + offset, &written, blocks.data() + offset,
                              static_cast<int>(count)) != 1 ||
            static_cast<std::size_t>(written) != count) {
            throw CPackError("AES-128 encryption failed");
        }
    }
    int written = 0;
    std::uint8_t rest[kBlockSize];
    // With padding off and only whole blocks fed, the final call must produce nothing, so any
    // output here is treated as a failure.
    if (EVP_EncryptFinal_ex(context.get(), rest, &written) != 1 || written != 0) {
        throw CPackError("AES-128 encryption failed");
    }
}

// Reads a little-endian 32-bit word whatever the host byte order, in the same layout that
// WriteWord stores.
std::uint32_t ReadWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteWord(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// A blockCount of zero throws, because an empty block has no last word to adjust.
std::vector<std::uint8_t> BuildPasswordTest(const std::vector<std::uint8_t>& key, std::size_t blockCount) {
    std::vector<std::uint8_t> block(blockCount * kBlockSize);
    if (block.empty() || RAND_bytes(block.data(), static_cast<int>(block.size())) != 1) {
        throw CPackError("cannot get random bytes for the password test block");
    }
    // Random words make the block differ between archives with the same
    // password; only their sum is fixed, by the last word.
    const std::size_t lastWord = block.size() - 4;
    // Example with the default four blocks: 64 bytes make 16 words. The first 15 are summed with
    // uint32 wraparound, and the 16th is set to the target minus that sum, so all 16 add up to the
    // target modulo 2^32.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < lastWord; i += 4) {
        sum += ReadWord(block.data() + i);
    }
    WriteWord(block.data() + lastWord, PasswordVerificationTarget - sum);
    // ECB with no IV, so each block is encrypted on its own under the archive key.
    EncryptWholeBlocks(EVP_aes_128_ecb(), key, nullptr, block);
    return block;
}

CPayloadEncryptor::CPayloadEncryptor(const std::vector<std::uint8_t>& key, CByteSink& output)
    : m_output(output), m_pContext(EVP_CIPHER_CTX_new()) {
    // On failure the context is freed here, because a constructor that throws never runs the
    // destructor.
    if (m_pContext == nullptr || key.size() != kBlockSize ||
        EVP_EncryptInit_ex(m_pContext, EVP_aes_128_cbc(), nullptr, key.data(), PayloadInitialChainBlock.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_pContext, 0) != 1) {
        EVP_CIPHER_CTX_free(m_pContext);
        throw CPackError("cannot set up the AES-128 cipher");
    }
}

CWholeBlockSink::~CWholeBlockSink() { SecureZero(m_pending, sizeof m_pending); }

void CWholeBlockSink::Write(std::span<const std::uint8_t> bytes) {
    // Counted before any splitting, so m_nWritten is the whole plain length even while a tail is
    // still pending.
    m_nWritten += bytes.size();
    // First tops up a partial block from the front of the new bytes. Example: with 10 bytes
    // pending, 20 new bytes give 6 to fill the block, the full block is sent, and 14 go on below.
    if (m_nPending != 0) {
        const std::size_t taken = std::min(bytes.size(), kBlockSize - m_nPending);
        std::copy_n(bytes.begin(), taken, m_pending + m_nPending);
        m_nPending += taken;
        bytes = bytes.subspan(taken);
        if (m_nPending < kBlockSize) {
            return;
        }
        EncryptAndSend({m_pending, kBlockSize});
        m_nPending = 0;
    }
    // Continuing the example, the 14 remaining bytes hold no whole block, so nothing goes out here
    // and all 14 become the new pending tail.
    const std::size_t whole = bytes.size() - bytes.size() % kBlockSize;
    EncryptAndSend(bytes.first(whole));
    m_nPending = bytes.size() - whole;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), m_pending);
}

CPayloadEncryptor::~CPayloadEncryptor() {
    EVP_CIPHER_CTX_free(m_pContext);  // wipes the key schedule
}

void CPayloadEncryptor::EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) {
    // EVP counts in int and CBC carries its chain over the calls: feed at
    // most a few hundred KiB, a whole number of blocks, at a time.
    constexpr std::size_t kChunk = std::size_t{256} << 10;
    // m_buffer is reused for every chunk, so it grows to at most one chunk, and each chunk is
    // written out before the next one is encrypted.
    while (!wholeBlocks.empty()) {
        const std::size_t count = std::min(kChunk, wholeBlocks.size());
        m_buffer.resize(count);
        int written = 0;
        if (EVP_EncryptUpdate(m_pContext, m_buffer.data(), &written, wholeBlocks.data(), static_cast<int>(count)) != 1 ||
            static_cast<std::size_t>(written) != count) {
            throw CPackError("AES-128 encryption failed");
        }
        m_output.Write(m_buffer);
        wholeBlocks = wholeBlocks.subspan(count);
    }
}

void CPayloadEncryptor::Finish() {
    // The tail bypasses the cipher; with no tail this writes an empty span.
    m_output.Write({m_pending, m_nPending});
    m_nPending = 0;
}

namespace {

// HMAC-SHA256 with OpenSSL's MAC interface, keyed; nullptr on failure.
EVP_MAC_CTX* NewHmacSha256(std::span<const std::uint8_t> key) {
    // EVP_MAC_CTX_new keeps its own reference to the MAC, so the fetched MAC is released at once,
    // whether or not a context was made.
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
    EVP_MAC_free(mac);
    // A writable array because the parameter constructor takes a char pointer; a size of 0 lets
    // OpenSSL take the length from the terminating NUL.
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (context == nullptr || EVP_MAC_init(context, key.data(), key.size(), parameters) != 1) {
        EVP_MAC_CTX_free(context);
        return nullptr;
    }
    return context;
}

void FinishHmac(EVP_MAC_CTX* context, std::span<std::uint8_t, 32> tag) {
    std::size_t length = 0;
    // Fails unless exactly 32 bytes, one SHA-256 output, were produced.
    if (EVP_MAC_final(context, tag.data(), &length, tag.size()) != 1 || length != tag.size()) {
        throw CPackError("HMAC-SHA256 failed");
    }
}

// HKDF-Expand of one block: HMAC(PRK, info || 0x01).
void ExpandKey(std::span<const std::uint8_t> pseudoRandomKey, std::string_view info,
               std::array<std::uint8_t, kProtectionKeySize>& key) {
    // One HMAC block yields 32 bytes, the full key size here, so no second counter round is
    // needed.
    const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(NewHmacSha256(pseudoRandomKey),
                                                                            &EVP_MAC_CTX_free);
    const std::uint8_t counter = 1;
    if (!context || EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(info.data()), info.size()) != 1 ||
        EVP_MAC_update(context.get(), &counter, 1) != 1) {
        throw CPackError("HMAC-SHA256 failed");
    }
    FinishHmac(context.get(), key);
}

}  // namespace

CAuthenticatedProtection::CAuthenticatedProtection(const std::string& password, std::uint32_t iterations,
                                                   std::uint32_t pieceSize) {
    m_protection.m_nIterations = iterations;
    m_protection.m_nPieceSize = pieceSize;
    // A fresh salt and initial chain block for each archive, so the same password gives different
    // keys and ciphertext every time.
    if (RAND_bytes(m_protection.m_salt.data(), static_cast<int>(m_protection.m_salt.size())) != 1 ||
        RAND_bytes(m_protection.m_initialChainBlock.data(), static_cast<int>(m_protection.m_initialChainBlock.size())) != 1) {
        throw CPackError("cannot get random bytes for the salt");
    }
    std::array<std::uint8_t, 32> master{};
    // The password goes in with its length, so every byte counts. The salt length, iteration count
    // and output size are narrowed to int for OpenSSL.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), m_protection.m_salt.data(),
                          static_cast<int>(m_protection.m_salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(master.size()), master.data()) != 1) {
        throw CPackError("PBKDF2 failed");
    }
    try {
        // The two info strings give two unrelated keys from the same master secret.
        ExpandKey(master, "sfxwizard payload encryption", m_encryptionKey);
        ExpandKey(master, "sfxwizard payload authentication", m_authenticationKey);
    } catch (...) {
        SecureZero(master.data(), master.size());
        throw;
    }
    SecureZero(master.data(), master.size());
}

CAuthenticatedProtection::~CAuthenticatedProtection() {
    SecureZero(m_encryptionKey.data(), m_encryptionKey.size());
    SecureZero(m_authenticationKey.data(), m_authenticationKey.size());
}

CAuthenticatedEncryptor::CAuthenticatedEncryptor(CAuthenticatedProtection& protection, CByteSink& output)
    : m_protection(protection), m_output(output), m_pCipher(EVP_CIPHER_CTX_new()), m_pPieceHash(EVP_MD_CTX_new()) {
    // The cipher starts from the protection's initial chain block, and the piece hash starts
    // empty. On failure both are freed here, since the destructor will not run.
    if (m_pCipher == nullptr || m_pPieceHash == nullptr ||
        EVP_EncryptInit_ex(m_pCipher, EVP_aes_256_cbc(), nullptr, protection.m_encryptionKey.data(),
                           protection.m_protection.m_initialChainBlock.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_pCipher, 0) != 1 || EVP_DigestInit_ex(m_pPieceHash, EVP_sha256(), nullptr) != 1) {
        EVP_CIPHER_CTX_free(m_pCipher);
        EVP_MD_CTX_free(m_pPieceHash);
        throw CPackError("cannot set up AES-256 and SHA-256");
    }
}

CAuthenticatedEncryptor::~CAuthenticatedEncryptor() {
    EVP_CIPHER_CTX_free(m_pCipher);  // wipes the key schedule
    EVP_MD_CTX_free(m_pPieceHash);
}

void CAuthenticatedEncryptor::EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) {
    constexpr std::size_t kChunk = std::size_t{256} << 10;
    while (!wholeBlocks.empty()) {
        const std::size_t count = std::min(kChunk, wholeBlocks.size());
        m_buffer.resize(count);
        int written = 0;
        if (EVP_EncryptUpdate(m_pCipher, m_buffer.data(), &written, wholeBlocks.data(), static_cast<int>(count)) != 1 ||
            static_cast<std::size_t>(written) != count) {
            throw CPackError("AES-256 encryption failed");
        }
        // The ciphertext, not the plaintext, is hashed, and before it is written out.
        HashStored(m_buffer);
        m_output.Write(m_buffer);
        wholeBlocks = wholeBlocks.subspan(count);
    }
}

void CAuthenticatedEncryptor::HashStored(std::span<const std::uint8_t> stored) {
    const std::uint64_t pieceSize = m_protection.m_protection.m_nPieceSize;
    while (!stored.empty()) {
        // Takes what still fits in the current piece. Example: with a piece size of 1000, 900
        // bytes already hashed and 250 stored bytes, 100 finish the piece and the next 150 start a
        // new one.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize - m_nInPiece, stored.size()));
        if (EVP_DigestUpdate(m_pPieceHash, stored.data(), take) != 1) {
            throw CPackError("SHA-256 failed");
        }
        m_nInPiece += take;
        stored = stored.subspan(take);
        if (m_nInPiece == pieceSize) {
            FinishPiece();
        }
    }
}

void CAuthenticatedEncryptor::FinishPiece() {
    CSha256Digest digest{};
    unsigned length = 0;
    // Re-initializing right after finalizing readies the same context for the next piece.
    if (EVP_DigestFinal_ex(m_pPieceHash, digest.data(), &length) != 1 || length != digest.size() ||
        EVP_DigestInit_ex(m_pPieceHash, EVP_sha256(), nullptr) != 1) {
        throw CPackError("SHA-256 failed");
    }
    m_pieceDigests.push_back(digest);
    m_nInPiece = 0;
}

void CAuthenticatedEncryptor::Finish() {
    // A partial last block is filled with zeros and encrypted like any other. Example: 40 plain
    // bytes leave 8 pending, so 48 bytes are stored and 40 is recorded as the plain size.
    if (m_nPending != 0) {
        std::fill(m_pending + m_nPending, m_pending + kBlockSize, std::uint8_t{0});
        EncryptAndSend({m_pending, kBlockSize});
        m_nPending = 0;
    }
    // The last piece may be shorter than the piece size; an empty payload produces no piece digest
    // at all.
    if (m_nInPiece != 0) {
        FinishPiece();
    }
    // The plain size is recorded before Header() is read for the tag.
    m_protection.m_protection.m_nPlainSize = m_nWritten;
    const auto header = m_protection.m_protection.Header();
    const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> mac(NewHmacSha256(m_protection.m_authenticationKey),
                                                                        &EVP_MAC_CTX_free);
    if (!mac || EVP_MAC_update(mac.get(), header.data(), header.size()) != 1) {
        throw CPackError("HMAC-SHA256 failed");
    }
    // The tag is the HMAC under the authentication key of the header followed by each piece digest
    // in order.
    for (const CSha256Digest& digest : m_pieceDigests) {
        if (EVP_MAC_update(mac.get(), digest.data(), digest.size()) != 1) {
            throw CPackError("HMAC-SHA256 failed");
        }
    }
    FinishHmac(mac.get(), m_protection.m_protection.m_tag);
}
