/*
 * Puts nettle's SHA-256, HMAC-SHA256 and PBKDF2 behind the header's types, each nettle context
 * held in a heap-allocated CState, so callers never see nettle types. CSha256 starts its context
 * over on each Digest call, so one object can hash many separate buffers. CHmacSha256 is keyed
 * once in its constructor, fed by Update, and ends with Finish.
 */
#include "Cryptography.h"

#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

#include "SecureZero.h"

void DerivePbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key) {
    pbkdf2_hmac_sha256(password.size(), password.data(), iterations, salt.size(), salt.data(), key.size(), key.data());
}

struct CSha256::CState {
    sha256_ctx m_context;
};

CSha256::CSha256() : m_pState(std::make_unique<CState>()) {}

CSha256::~CSha256() = default;

CSha256Digest CSha256::Digest(std::span<const std::uint8_t> bytes) {
    CSha256Digest digest{};
    sha256_init(&m_pState->m_context);
    sha256_update(&m_pState->m_context, bytes.size(), bytes.data());
    sha256_digest(&m_pState->m_context, digest.size(), digest.data());
    return digest;
}

struct CHmacSha256::CState {
    hmac_sha256_ctx m_context;
};

CHmacSha256::CHmacSha256(std::span<const std::uint8_t> key) : m_pState(std::make_unique<CState>()) {
    hmac_sha256_set_key(&m_pState->m_context, key.size(), key.data());
}

// The context holds the key-derived inner and outer states, so it is wiped before the unique_ptr
// frees it.
CHmacSha256::~CHmacSha256() { SecureZero(&m_pState->m_context, sizeof m_pState->m_context); }

void CHmacSha256::Update(std::span<const std::uint8_t> bytes) {
    hmac_sha256_update(&m_pState->m_context, bytes.size(), bytes.data());
}

CSha256Digest CHmacSha256::Finish() {
    CSha256Digest tag{};
    hmac_sha256_digest(&m_pState->m_context, tag.size(), tag.data());
    return tag;
}
