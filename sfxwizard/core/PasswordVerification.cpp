#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "AesCipher.h"
#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "FileResource.h"
#include "SecureZero.h"

// PWDTEST holds the ECB encryption, under the archive key, of 16-byte blocks
// whose little-endian words add up to PasswordVerificationTarget. Words after
// the last whole block are never decrypted and count as zero.
bool CArchiveProject::VerifyPassword(const char* password) {
    if (PasswordProtected == 0) {
        return true;
    }
    if (Protection) {
        SecureZero(ArchiveKey.data(), ArchiveKey.size());
        ArchiveKey.clear();
        try {
            CMemoryFile payload;
            return LoadFileResource(payload, "ARCHIVE") &&
                   AuthenticatePayload(password, *Protection, payload.GetBytes(), ArchiveKey);
        } catch (const std::exception&) {
            // The system's cryptography refused, or no memory: no password
            // can be accepted then.
            return false;
        }
    }

    DeriveArchiveKey(password, ArchiveKey);
    ApplyArchiveKey(Cipher, ArchiveKey);

    // The stored words are little-endian whatever the host's byte order: lay
    // them out as the bytes of the PWDTEST block before decrypting.
    const std::size_t wholeBlockWords = PwdTest.size() - PwdTest.size() % 4;
    std::vector<std::uint8_t> work(4 * wholeBlockWords);
    for (std::size_t i = 0; i < wholeBlockWords; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            work[4 * i + b] = static_cast<std::uint8_t>(PwdTest[i] >> (8 * b));
        }
    }
    Cipher.Decrypt(work.data(), work.data(), static_cast<std::uint32_t>(work.size()), CAesCipher::ECB);

    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < wholeBlockWords; ++i) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            word |= std::uint32_t{work[4 * i + b]} << (8 * b);
        }
        sum += word;
    }
    SecureZero(work.data(), work.size());
    return sum == PasswordVerificationTarget;
}

CPayloadView CArchiveProject::PayloadView(std::span<const std::uint8_t> stored) const {
    if (PasswordProtected == 0) {
        return CPayloadView(stored);
    }
    if (Protection) {
        return CPayloadView(stored, ArchiveKey, Protection->m_initialChainBlock,
                            static_cast<std::size_t>(Protection->m_nPlainSize));
    }
    return CPayloadView(stored, ArchiveKey, PayloadInitialChainBlock, stored.size());
}
