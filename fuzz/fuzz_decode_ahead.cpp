// Reads a whole archive as an installation does, entry by entry through the
// decode-ahead worker: over the bytes as given, and over the same bytes
// encrypted by the packer in each protection format (the legacy AES-128 one
// and the authenticated AES-256 one) and decrypted piece by piece by the
// payload view, with the key and sizes the stub takes from the archive
// (for the authenticated format: its PROTECTION block decoded and the
// password checked by the tag). Every read must give the same data and the
// same fault for every entry; a crash, another exception or a sanitizer
// report is a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ArchiveKeyTables.h"
#include "DecodeAhead.h"
#include "PasswordProtection.h"
#include "PayloadProtection.h"

namespace {
struct CBytes : CByteSink {
    void Write(std::span<const std::uint8_t> bytes) override { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    std::vector<std::uint8_t> m_bytes;
};

struct CDigest : IEntrySink {
    void Write(std::span<const std::uint8_t> chunk) override {
        for (const std::uint8_t byte : chunk) {
            m_nValue = (m_nValue ^ byte) * 1099511628211ull;
        }
    }
    std::uint64_t m_nValue = 14695981039346656037ull;
};

// For every entry that is not a folder: a digest of its data and the fault's reason (-1: none).
std::vector<std::pair<std::uint64_t, int>> ReadAll(const CPayloadView& payload) {
    CZipReader reader;
    try {
        reader.Open(payload);
    } catch (const CZipException& error) {
        return {{0, error.GetReason()}};
    }
    CDecodeAhead decoder(reader, 2);
    std::vector<std::pair<std::uint64_t, int>> outcomes;
    for (std::uint64_t index = 0; index < reader.GetCount(); ++index) {
        if (!reader.IsDirectory(index)) {
            CDigest digest;
            int reason = -1;
            try {
                decoder.Extract(index, digest);
            } catch (const CZipException& error) {
                reason = error.GetReason();
            }
            outcomes.emplace_back(digest.m_nValue, reason);
        }
    }
    return outcomes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> kLegacyKey = {'f', 'u', 'z', 'z', 'i', 'n', 'g', ' ',
                                                         't', 'h', 'e', ' ', 'v', 'i', 'e', 'w'};
    static constexpr const char* kPassword = "fuzzing the view";
    // One iteration: the keys are not the point; the smallest pieces, so
    // that inputs of a few KiB are hashed in several.
    static CAuthenticatedProtection protection(kPassword, 1, kMinProtectionPieceSize);
    CBytes legacy;
    CPayloadEncryptor legacyEncryptor(kLegacyKey, legacy);
    legacyEncryptor.Write({data, size});
    legacyEncryptor.Finish();
    CBytes authenticated;
    CAuthenticatedEncryptor authenticatedEncryptor(protection, authenticated);
    authenticatedEncryptor.Write({data, size});
    authenticatedEncryptor.Finish();

    // The stub's side of the authenticated format: the block as stored, the
    // password checked by the payload's tag, which one changed byte breaks.
    const std::optional<CPayloadProtection> block = CPayloadProtection::Decode(protection.m_protection.Encode());
    std::vector<std::uint8_t> key;
    if (!block || !AuthenticatePayload(kPassword, *block, authenticated.m_bytes, key)) {
        __builtin_trap();
    }
    if (!authenticated.m_bytes.empty()) {
        std::vector<std::uint8_t> changed = authenticated.m_bytes;
        changed[size * 7919 % changed.size()] ^= 0x01;
        std::vector<std::uint8_t> ignored;
        if (AuthenticatePayload(kPassword, *block, changed, ignored)) {
            __builtin_trap();
        }
    }

    const auto plain = ReadAll(CPayloadView({data, size}));
    if (plain != ReadAll(CPayloadView(legacy.m_bytes, kLegacyKey, PayloadInitialChainBlock, legacy.m_bytes.size())) ||
        plain != ReadAll(CPayloadView(authenticated.m_bytes, key, block->m_initialChainBlock,
                                      static_cast<std::size_t>(block->m_nPlainSize)))) {
        __builtin_trap();
    }
    return 0;
}
