#include "PasswordProtection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "ArchiveKeyTables.h"
#include "PackErrors.h"
#include "SecureZero.h"

namespace {

constexpr std::size_t kBlockSize = 16;

// AES-128 encryption of whole blocks in place (EVP allows the input and the
// output to be the same buffer); CBC carries its chain over the chunks.
void EncryptWholeBlocks(const EVP_CIPHER* cipher, const std::vector<std::uint8_t>& key, const std::uint8_t* iv,
                        std::span<std::uint8_t> blocks) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    if (!context || key.size() != kBlockSize ||
        EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        throw CPackError("cannot set up the AES-128 cipher");
    }
    // EVP counts in int: feed at most 1 GiB, a whole number of blocks, at a time.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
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
    if (EVP_EncryptFinal_ex(context.get(), rest, &written) != 1 || written != 0) {
        throw CPackError("AES-128 encryption failed");
    }
}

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

std::vector<std::uint8_t> BuildPasswordTest(const std::vector<std::uint8_t>& key, std::size_t blockCount) {
    std::vector<std::uint8_t> block(blockCount * kBlockSize);
    if (block.empty() || RAND_bytes(block.data(), static_cast<int>(block.size())) != 1) {
        throw CPackError("cannot get random bytes for the password test block");
    }
    // Random words make the block differ between archives with the same
    // password; only their sum is fixed, by the last word.
    const std::size_t lastWord = block.size() - 4;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < lastWord; i += 4) {
        sum += ReadWord(block.data() + i);
    }
    WriteWord(block.data() + lastWord, PasswordVerificationTarget - sum);
    EncryptWholeBlocks(EVP_aes_128_ecb(), key, nullptr, block);
    return block;
}

CPayloadEncryptor::CPayloadEncryptor(const std::vector<std::uint8_t>& key, CByteSink& output)
    : m_output(output), m_pContext(EVP_CIPHER_CTX_new()) {
    if (m_pContext == nullptr || key.size() != kBlockSize ||
        EVP_EncryptInit_ex(m_pContext, EVP_aes_128_cbc(), nullptr, key.data(), PayloadInitialChainBlock.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_pContext, 0) != 1) {
        EVP_CIPHER_CTX_free(m_pContext);
        throw CPackError("cannot set up the AES-128 cipher");
    }
}

CPayloadEncryptor::~CPayloadEncryptor() {
    EVP_CIPHER_CTX_free(m_pContext);  // wipes the key schedule
    SecureZero(m_pending, sizeof m_pending);
}

void CPayloadEncryptor::Write(std::span<const std::uint8_t> bytes) {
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
    const std::size_t whole = bytes.size() - bytes.size() % kBlockSize;
    EncryptAndSend(bytes.first(whole));
    m_nPending = bytes.size() - whole;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), m_pending);
}

void CPayloadEncryptor::EncryptAndSend(std::span<const std::uint8_t> wholeBlocks) {
    // EVP counts in int and CBC carries its chain over the calls: feed at
    // most a few hundred KiB, a whole number of blocks, at a time.
    constexpr std::size_t kChunk = std::size_t{256} << 10;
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
    m_output.Write({m_pending, m_nPending});
    m_nPending = 0;
}
