// The platform's PBKDF2-HMAC-SHA256, HMAC-SHA256 and SHA-256 (nettle on Linux, the
// system's BCrypt under Windows) against published vectors (RFC 7914
// section 11, RFC 4231 test cases 1 and 6) and one computed with OpenSSL
// for a UTF-8 password; the same table runs on both systems.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Cryptography.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct CPbkdf2Case {
    const char* m_pszName;
    Bytes m_password;
    Bytes m_salt;
    std::uint32_t m_nIterations;
    const char* m_pszKey;
};

TEST(PlatformCryptography, Pbkdf2Sha256GivesThePublishedKeys) {
    const CPbkdf2Case cases[] = {
        {"Rfc7914One", FromText("passwd"), FromText("salt"), 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Rfc7914Many", FromText("Password"), FromText("NaCl"), 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"Utf8Password", FromText("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c-\xd0\x96"),
         FromHex("000102030405060708090a0b0c0d0e0f"), 1000,
         "c9c005d4a5b6191e0f5f934b54659e773a46cd78beb8849346708b5d63adbc11"},
    };
    for (const CPbkdf2Case& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        Bytes key(std::string_view(c.m_pszKey).size() / 2);
        DerivePbkdf2Sha256(c.m_password, c.m_salt, c.m_nIterations, key);
        EXPECT_EQ(key, FromHex(c.m_pszKey));
    }
}

// A short key, and one longer than SHA-256's block (hashed first); the
// message given whole and in uneven pieces.
TEST(PlatformCryptography, HmacSha256GivesThePublishedTagsInAnyPieces) {
    const struct {
        Bytes m_key;
        Bytes m_message;
        const char* m_pszTag;
    } cases[] = {
        {Bytes(20, 0x0b), FromText("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes(131, 0xaa), FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {c.m_message.size(), std::size_t{1}, std::size_t{5}}) {
            CHmacSha256 hmac(c.m_key);
            for (std::size_t at = 0; at < c.m_message.size(); at += piece) {
                hmac.Update(std::span(c.m_message).subspan(at, std::min(piece, c.m_message.size() - at)));
            }
            const CSha256Digest tag = hmac.Finish();
            EXPECT_EQ(Bytes(tag.begin(), tag.end()), FromHex(c.m_pszTag)) << "pieces of " << piece;
        }
    }
}

// FIPS 180-4's examples, one object hashing them one after another as the
// payload's pieces are.
TEST(PlatformCryptography, Sha256GivesThePublishedDigests) {
    const struct {
        const char* m_pszMessage;
        const char* m_pszDigest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    CSha256 hasher;
    for (const auto& c : cases) {
        const CSha256Digest digest = hasher.Digest(FromText(c.m_pszMessage));
        EXPECT_EQ(Bytes(digest.begin(), digest.end()), FromHex(c.m_pszDigest)) << c.m_pszMessage;
    }
}

}  // namespace
