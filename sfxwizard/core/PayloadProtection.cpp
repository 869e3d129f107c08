/*
 * Writes and reads the PROTECTION block and checks a password against the stored payload. Header
 * lays out 56 bytes: magic and version at 0, iterations at 8, salt at 12, initial chain block at
 * 28, plain size at 44 and piece size at 52. Encode appends the tag, and Decode reads the block
 * back and refuses values out of range. AuthenticatePayload derives the keys with PBKDF2 and
 * HKDF-Expand while PieceDigests hashes the pieces on other threads. It then compares the HMAC
 * over the header and the digests with the stored tag.
 */
#include "PayloadProtection.h"

#include <algorithm>

#include "Cryptography.h"
#include "PieceWork.h"
#include "SecureZero.h"

namespace {

// "SFXP" and the format's version, 2 (version 1, with one HMAC over the
// whole payload, is refused: its archives carry the stub that reads them).
constexpr std::array<std::uint8_t, 8> kMagicAndVersion = {'S', 'F', 'X', 'P', 2, 0, 0, 0};

// The two info strings make the encryption key and the authentication key differ, though both come
// from one PBKDF2 result. Changing either string changes its key for every archive already packed.
constexpr std::string_view kEncryptionInfo = "sfxwizard payload encryption";
constexpr std::string_view kAuthenticationInfo = "sfxwizard payload authentication";

// Writes the low `bytes` bytes of value, least significant first; any higher bytes are dropped.
void PutLe(std::uint8_t* at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint64_t GetLe(const std::uint8_t* at, std::size_t bytes) {
    std::uint64_t value = 0;
    // Reads from the last byte down, so the first byte ends up least significant: bytes 01 02 read
    // as 0x0201.
    for (std::size_t i = bytes; i-- != 0;) {
        value = value << 8 | at[i];
    }
    return value;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// HKDF-Expand of one block: HMAC(PRK, info || 0x01).
void ExpandKey(std::span<const std::uint8_t> pseudoRandomKey, std::string_view info,
               std::array<std::uint8_t, kProtectionKeySize>& key) {
    CHmacSha256 hmac(pseudoRandomKey);
    hmac.Update(AsBytes(info));
    // The single counter byte 1 makes this HKDF-Expand's first block, whose 32 bytes are a whole
    // key.
    constexpr std::uint8_t kCounter[] = {1};
    hmac.Update(kCounter);
    key = hmac.Finish();
}

}  // namespace

std::array<std::uint8_t, kProtectionHeaderSize> CPayloadProtection::Header() const {
    std::array<std::uint8_t, kProtectionHeaderSize> header{};
    std::copy(kMagicAndVersion.begin(), kMagicAndVersion.end(), header.begin());
    // These offsets must stay the same as the ones Decode reads.
    PutLe(header.data() + 8, m_nIterations, 4);
    std::copy(m_salt.begin(), m_salt.end(), header.begin() + 12);
    std::copy(m_initialChainBlock.begin(), m_initialChainBlock.end(), header.begin() + 28);
    PutLe(header.data() + 44, m_nPlainSize, 8);
    PutLe(header.data() + 52, m_nPieceSize, 4);
    return header;
}

std::vector<std::uint8_t> CPayloadProtection::Encode() const {
    const auto header = Header();
    std::vector<std::uint8_t> block(kProtectionBlockSize);
    std::copy(header.begin(), header.end(), block.begin());
    std::copy(m_tag.begin(), m_tag.end(), block.begin() + kProtectionHeaderSize);
    return block;
}

std::optional<CPayloadProtection> CPayloadProtection::Decode(std::span<const std::uint8_t> block) {
    // The size is checked first, so the comparison of the eight magic and version bytes stays
    // within the block.
    if (block.size() != kProtectionBlockSize || !std::equal(kMagicAndVersion.begin(), kMagicAndVersion.end(), block.begin())) {
        return std::nullopt;
    }
    CPayloadProtection protection;
    protection.m_nIterations = static_cast<std::uint32_t>(GetLe(block.data() + 8, 4));
    std::copy_n(block.begin() + 12, kProtectionSaltSize, protection.m_salt.begin());
    std::copy_n(block.begin() + 28, 16, protection.m_initialChainBlock.begin());
    protection.m_nPlainSize = GetLe(block.data() + 44, 8);
    protection.m_nPieceSize = static_cast<std::uint32_t>(GetLe(block.data() + 52, 4));
    std::copy_n(block.begin() + kProtectionHeaderSize, kProtectionTagSize, protection.m_tag.begin());
    const std::uint32_t piece = protection.m_nPieceSize;
    // piece & (piece - 1) is zero only for a power of two: 4096 passes and 4097 fails.
    if (protection.m_nIterations == 0 || protection.m_nIterations > kMaxProtectionIterations ||
        piece < kMinProtectionPieceSize || piece > kMaxProtectionPieceSize || (piece & (piece - 1)) != 0) {
        return std::nullopt;
    }
    return protection;
}

CProtectionKeys::~CProtectionKeys() {
    SecureZero(m_encryption.data(), m_encryption.size());
    SecureZero(m_authentication.data(), m_authentication.size());
}

CProtectionKeys DeriveProtectionKeys(std::string_view password, const CPayloadProtection& protection) {
    std::array<std::uint8_t, kSha256Size> master{};
    // The 32-byte PBKDF2 result is only an input to both expansions, and it is wiped once they are
    // done.
    DerivePbkdf2Sha256(AsBytes(password), protection.m_salt, protection.m_nIterations, master);
    CProtectionKeys keys;
    ExpandKey(master, kEncryptionInfo, keys.m_encryption);
    ExpandKey(master, kAuthenticationInfo, keys.m_authentication);
    SecureZero(master.data(), master.size());
    return keys;
}

std::vector<CSha256Digest> PieceDigests(std::span<const std::uint8_t> stored, std::uint32_t pieceSize,
                                        const std::function<void()>& first) {
    // The piece count rounds up: 2.5 MiB in 1 MiB pieces gives three digests, the last over 0.5
    // MiB. An empty payload gives no digests, and then the tag covers only the header.
    std::vector<CSha256Digest> digests((stored.size() + pieceSize - 1) / pieceSize);
    ForEachPiece(
        digests.size(),
        [&](std::size_t i) {
            const std::size_t offset = i * pieceSize;
            digests[i] = CSha256().Digest(stored.subspan(offset, std::min<std::size_t>(pieceSize, stored.size() - offset)));
        },
        first);
    return digests;
}

std::array<std::uint8_t, kProtectionTagSize> ProtectionTag(
    std::span<const std::uint8_t, kProtectionKeySize> authenticationKey, std::span<const CSha256Digest> pieceDigests,
    const CPayloadProtection& protection) {
    CHmacSha256 hmac(authenticationKey);
    // The header is covered by the tag, so changing the iteration count, salt, chain block, plain
    // size or piece size also changes the tag.
    hmac.Update(protection.Header());
    for (const CSha256Digest& digest : pieceDigests) {
        hmac.Update(digest);
    }
    return hmac.Finish();
}

bool AuthenticatePayload(std::string_view password, const CPayloadProtection& protection,
                         std::span<const std::uint8_t> stored, std::vector<std::uint8_t>& encryptionKey) {
    // The key is emptied first, so every false return leaves it empty.
    SecureZero(encryptionKey.data(), encryptionKey.size());
    encryptionKey.clear();
    // Whole blocks, and no more than the plain size needs: nothing else can
    // be this format's payload, whatever the password.
    if (stored.size() % 16 != 0 || protection.m_nPlainSize > stored.size() ||
        stored.size() - protection.m_nPlainSize >= 16) {
        // Worked example: a plain size of 100 needs 112 stored bytes (112 is whole blocks, 112 -
        // 100 = 12 < 16). A stored size of 128 leaves 28 and is refused.
        return false;
    }
    // The key is derived on this thread while the others hash the payload.
    CProtectionKeys keys;
    // ForEachPiece returns only after `first` has run, so keys is set by the time the tag is
    // computed. An exception from the derivation comes out of PieceDigests.
    const std::vector<CSha256Digest> digests = PieceDigests(stored, protection.m_nPieceSize, [&] {
        keys = DeriveProtectionKeys(password, protection);
    });
    const auto tag = ProtectionTag(keys.m_authentication, digests, protection);
    // Constant time: how much of a forged tag matched is never told.
    std::uint8_t difference = 0;
    // Every byte is ORed in and the loop always runs the full length, so the time taken does not
    // depend on where a mismatch lies.
    for (std::size_t i = 0; i < tag.size(); ++i) {
        difference |= static_cast<std::uint8_t>(tag[i] ^ protection.m_tag[i]);
    }
    if (difference != 0) {
        return false;
    }
    // The encryption key is handed out only after the tag matches.
    encryptionKey.assign(keys.m_encryption.begin(), keys.m_encryption.end());
    return true;
}
