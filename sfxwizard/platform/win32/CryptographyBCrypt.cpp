/*
 * Computes PBKDF2-SHA256, SHA-256 and HMAC-SHA256 with the system's bcrypt.dll. CBCrypt owns the
 * loaded library, its looked-up entry points and one SHA-256 provider, and frees them all in
 * reverse order. Each DerivePbkdf2Sha256 call makes its own HMAC provider; a CSha256 keeps a plain
 * provider and makes a new hash object for each Digest; a CHmacSha256 keeps one keyed hash object
 * from its construction to its destruction. Lengths beyond what a ULONG can count are fed in
 * pieces or refused, and every failure throws CTextException.
 */
#include "Cryptography.h"

#include "SystemLibrary.h"
#include "TextException.h"

#include <bcrypt.h>

// bcrypt.dll is not one of the libraries that Windows always takes from its
// own folder: it is loaded from there by name, when a password is checked,
// so that a bcrypt.dll planted beside a downloaded archive is never loaded.

namespace {

class CBCrypt {
public:
    // SHA-256 keyed as HMAC-SHA256 (BCRYPT_ALG_HANDLE_HMAC_FLAG), or plain (0).
    explicit CBCrypt(ULONG flags = BCRYPT_ALG_HANDLE_HMAC_FLAG) : m_library(LoadSystemLibrary(L"bcrypt.dll")) {
        if (m_library == nullptr || Open == nullptr || Close == nullptr || DeriveKeyPbkdf2 == nullptr ||
            CreateHash == nullptr || HashData == nullptr || FinishHash == nullptr || DestroyHash == nullptr ||
            !Succeeded(Open(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, flags))) {
            // A constructor that throws runs no destructor, so whatever was already acquired is
            // freed here.
            Release();
            throw CTextException("the system's cryptography (bcrypt.dll) does not offer SHA-256 and HMAC-SHA256");
        }
    }
    ~CBCrypt() { Release(); }
    CBCrypt(const CBCrypt&) = delete;
    CBCrypt& operator=(const CBCrypt&) = delete;

    // NTSTATUS success and information codes are non-negative and error codes are negative.
    static bool Succeeded(NTSTATUS status) { return status >= 0; }
    [[noreturn]] static void Fail(const char* what) { throw CTextException(what); }

    [[nodiscard]] BCRYPT_ALG_HANDLE Algorithm() const { return m_algorithm; }

    // Hashes `bytes` into `hash`, in pieces of what BCrypt can count.
    void Hash(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> bytes) const;
    // The hash's result; the object is then done.
    [[nodiscard]] CSha256Digest Finish(BCRYPT_HASH_HANDLE hash) const;

    // This must stay declared before the function pointers: their default initializers read it,
    // and members are initialized in declaration order.
    HMODULE m_library;
    decltype(BCryptOpenAlgorithmProvider)* Open =
        m_library ? GetLibraryFunction<decltype(BCryptOpenAlgorithmProvider)>(m_library, "BCryptOpenAlgorithmProvider")
                  : nullptr;
    decltype(BCryptCloseAlgorithmProvider)* Close =
        m_library
            ? GetLibraryFunction<decltype(BCryptCloseAlgorithmProvider)>(m_library, "BCryptCloseAlgorithmProvider")
            : nullptr;
    decltype(BCryptDeriveKeyPBKDF2)* DeriveKeyPbkdf2 =
        m_library ? GetLibraryFunction<decltype(BCryptDeriveKeyPBKDF2)>(m_library, "BCryptDeriveKeyPBKDF2") : nullptr;
    decltype(BCryptCreateHash)* CreateHash =
        m_library ? GetLibraryFunction<decltype(BCryptCreateHash)>(m_library, "BCryptCreateHash") : nullptr;
    decltype(BCryptHashData)* HashData =
        m_library ? GetLibraryFunction<decltype(BCryptHashData)>(m_library, "BCryptHashData") : nullptr;
    decltype(BCryptFinishHash)* FinishHash =
        m_library ? GetLibraryFunction<decltype(BCryptFinishHash)>(m_library, "BCryptFinishHash") : nullptr;
    decltype(BCryptDestroyHash)* DestroyHash =
        m_library ? GetLibraryFunction<decltype(BCryptDestroyHash)>(m_library, "BCryptDestroyHash") : nullptr;

private:
    void Release() {
        if (m_algorithm != nullptr) {
            // The provider is closed before the library is freed, because Close lives in that
            // library.
            Close(m_algorithm, 0);
            m_algorithm = nullptr;
        }
        if (m_library != nullptr) {
            FreeLibrary(m_library);
            m_library = nullptr;
        }
    }

    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
};

// BCrypt counts in ULONG; larger inputs go in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

void CBCrypt::Hash(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
        // For example, 2.5 GiB goes in as 1 GiB, 1 GiB and 0.5 GiB. An empty span makes no call,
        // which leaves the hash of no bytes.
        const std::size_t piece = bytes.size() < kMaxPiece ? bytes.size() : kMaxPiece;
        // BCryptHashData only reads its input, but its parameter is not const.
        if (!Succeeded(HashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(piece), 0))) {
            Fail("the system's SHA-256 failed");
        }
        bytes = bytes.subspan(piece);
    }
}

CSha256Digest CBCrypt::Finish(BCRYPT_HASH_HANDLE hash) const {
    CSha256Digest digest{};
    // BCrypt fails unless this length equals the hash's own length.
    if (!Succeeded(FinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        Fail("the system's SHA-256 failed");
    }
    return digest;
}

}  // namespace

void DerivePbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> key) {
    // PBKDF2 cannot be fed in pieces, so any length past 2^30 is refused before the library is
    // loaded. This also keeps the ULONG casts below from truncating.
    if (password.size() > kMaxPiece || salt.size() > kMaxPiece || key.size() > kMaxPiece) {
        CBCrypt::Fail("a password, salt or key too long for PBKDF2");
    }
    // The default flag gives an HMAC provider, which PBKDF2 needs. The library is freed at the end
    // of this scope, even when an exception is thrown.
    const CBCrypt bcrypt;
    // BCrypt reads the password and the salt only; its parameters are not const.
    if (!CBCrypt::Succeeded(bcrypt.DeriveKeyPbkdf2(
            bcrypt.Algorithm(), const_cast<PUCHAR>(password.data()), static_cast<ULONG>(password.size()),
            const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, key.data(),
            static_cast<ULONG>(key.size()), 0))) {
        CBCrypt::Fail("the system's PBKDF2 failed");
    }
}

struct CSha256::CState {
    // Flag 0 gives the plain, unkeyed SHA-256 provider.
    CBCrypt m_bcrypt{0};
};

CSha256::CSha256() : m_pState(std::make_unique<CState>()) {}

CSha256::~CSha256() = default;

CSha256Digest CSha256::Digest(std::span<const std::uint8_t> bytes) {
    const CBCrypt& bcrypt = m_pState->m_bcrypt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!CBCrypt::Succeeded(bcrypt.CreateHash(bcrypt.Algorithm(), &hash, nullptr, 0, nullptr, 0, 0))) {
        CBCrypt::Fail("the system's SHA-256 cannot be started");
    }
    // The hash object is destroyed on both paths, so a failed Digest leaks nothing and the CSha256
    // can be used again.
    try {
        bcrypt.Hash(hash, bytes);
        const CSha256Digest digest = bcrypt.Finish(hash);
        bcrypt.DestroyHash(hash);
        return digest;
    } catch (...) {
        bcrypt.DestroyHash(hash);
        throw;
    }
}

struct CHmacSha256::CState {
    CBCrypt m_bcrypt;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

CHmacSha256::CHmacSha256(std::span<const std::uint8_t> key) : m_pState(std::make_unique<CState>()) {
    // The length is checked first, so the cast to ULONG never runs on a key that would truncate.
    if (key.size() > kMaxPiece ||
        !CBCrypt::Succeeded(m_pState->m_bcrypt.CreateHash(m_pState->m_bcrypt.Algorithm(), &m_pState->m_hash, nullptr,
                                                          0, const_cast<PUCHAR>(key.data()),
                                                          static_cast<ULONG>(key.size()), 0))) {
        CBCrypt::Fail("the system's HMAC-SHA256 cannot be keyed");
    }
}

CHmacSha256::~CHmacSha256() {
    if (m_pState->m_hash != nullptr) {
        // This runs before m_pState is destroyed, so the hash object is gone before CBCrypt closes
        // its provider.
        m_pState->m_bcrypt.DestroyHash(m_pState->m_hash);  // wipes the key and the state
    }
}

void CHmacSha256::Update(std::span<const std::uint8_t> bytes) { m_pState->m_bcrypt.Hash(m_pState->m_hash, bytes); }

// The hash object is not created as reusable, so once it is finished, further Update or Finish
// calls fail in BCrypt and throw.
CSha256Digest CHmacSha256::Finish() { return m_pState->m_bcrypt.Finish(m_pState->m_hash); }
