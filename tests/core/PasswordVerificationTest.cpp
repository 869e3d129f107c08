/*
 * Checks CArchiveProject::VerifyPassword against PWDTEST blocks built here with OpenSSL: random
 * plaintext whose little-endian 32-bit words add up to a target, ECB-encrypted under the key
 * DeriveArchiveKey gives for the password. Each case builds a fresh project through
 * ProtectedProject and then reads VerifyPassword's answer and the ArchiveKey it leaves. The blocks
 * vary by whole-block count, by trailing words past the last whole block and by target. One test
 * decrypts a CBC payload with the accepted key and with the project's Cipher, comparing both with
 * OpenSSL. Another shows that an unprotected project accepts any password and keeps its key.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "OpenSslAes.h"

namespace {

using openssl_aes::Bytes;

constexpr const char* kPassword = "Open Sesame-2024";

// DeriveArchiveKey fills an out-parameter, so this returns the key by value for direct comparison
// with ArchiveKey.
Bytes KeyOf(const char* password) {
    Bytes key;
    DeriveArchiveKey(password, key);
    return key;
}

// A PWDTEST block as a packer writes it: random plaintext blocks whose
// little-endian words add up to the verification target, ECB-encrypted with
// OpenSSL under the password's key, then `extraWords` trailing words.
std::vector<std::uint32_t> MakePwdTest(const char* password, std::size_t blocks, std::size_t extraWords,
                                       std::uint32_t target = PasswordVerificationTarget) {
    // Seeding from the block and word counts gives each block shape the same plaintext on every
    // run, so a failure repeats.
    std::mt19937 random(static_cast<unsigned>(blocks * 31 + extraWords));
    Bytes plain = openssl_aes::RandomBytes(random, 16 * blocks);
    std::uint32_t sum = 0;
    // Stops one word short of the end, leaving the final word to balance the sum; with one block,
    // words 0 to 2 are added.
    for (std::size_t i = 0; i + 1 < 4 * blocks; ++i) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            word |= std::uint32_t{plain[4 * i + b]} << (8 * b);
        }
        sum += word;
    }
    // Unsigned arithmetic wraps modulo 2^32, so the sum always lands on the target. For example, a
    // sum of 5 and a target of 3 give 0xFFFFFFFE, and 5 + 0xFFFFFFFE wraps to 3.
    const std::uint32_t last = target - sum;
    for (std::size_t b = 0; b < 4; ++b) {
        plain[plain.size() - 4 + b] = static_cast<std::uint8_t>(last >> (8 * b));
    }
    // ECB takes no chain block, hence the empty IV.
    const Bytes stored =
        openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Ecb, KeyOf(password), {}, plain);

    // Words past the whole blocks keep this filler; the first 4 * blocks are overwritten with the
    // ciphertext read little-endian.
    std::vector<std::uint32_t> words(4 * blocks + extraWords, 0x9E3779B9u);
    for (std::size_t i = 0; i < 4 * blocks; ++i) {
        words[i] = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            words[i] |= std::uint32_t{stored[4 * i + b]} << (8 * b);
        }
    }
    return words;
}

// PasswordProtected must be set, because an unprotected project accepts any password without
// checking PwdTest.
CArchiveProject ProtectedProject(std::vector<std::uint32_t> pwdTest) {
    CArchiveProject project;
    project.PasswordProtected = 1;
    project.PwdTest = std::move(pwdTest);
    return project;
}

struct SPasswordCase {
    const char* szWhat;
    std::string typed;
    bool bAccepted;
};

TEST(VerifyPassword, AcceptsOnlyThePasswordThatTheBlockWasMadeFor) {
    const SPasswordCase cases[] = {
        {"the right password", kPassword, true},
        {"blanks around it", std::string(" \t") + kPassword + "\r\n", true},
        {"a wrong password", "open sesame-2024", false},
        {"a blank inside", "Open  Sesame-2024", false},
        {"the empty password", "", false},
    };
    // Three blocks make the sum span several cipher blocks, not just one.
    for (const std::size_t blocks : {1u, 3u}) {
        for (const SPasswordCase& c : cases) {
            CArchiveProject project = ProtectedProject(MakePwdTest(kPassword, blocks, 0));
            EXPECT_EQ(project.VerifyPassword(c.typed.c_str()), c.bAccepted) << c.szWhat << ", blocks " << blocks;
            // Checked for rejected passwords too: VerifyPassword leaves ArchiveKey holding the key
            // of the password it was given, whether or not it accepted it.
            EXPECT_EQ(project.ArchiveKey, KeyOf(c.typed.c_str())) << "the key of the password last tested";
        }
    }
}

TEST(VerifyPassword, IgnoresStoredWordsAfterTheLastWholeBlock) {
    for (const std::size_t extra : {1u, 2u, 3u}) {
        CArchiveProject project = ProtectedProject(MakePwdTest(kPassword, 1, extra));
        EXPECT_TRUE(project.VerifyPassword(kPassword)) << extra << " extra words";
    }
}

TEST(VerifyPassword, RejectsEveryPasswordWhenThereIsNoWholeBlock) {
    // The sum of nothing is 0, which is not the target.
    ASSERT_NE(PasswordVerificationTarget, 0u);
    // Neither 0 nor 3 words make a whole 16-byte block, so nothing is decrypted and summed.
    for (const std::size_t words : {0u, 3u}) {
        CArchiveProject project = ProtectedProject(std::vector<std::uint32_t>(words, 0x12345678u));
        EXPECT_FALSE(project.VerifyPassword(kPassword)) << words << " words";
        EXPECT_FALSE(project.VerifyPassword("")) << words << " words";
        EXPECT_EQ(project.ArchiveKey, Bytes(16, 0)) << "the empty password's key";
    }
}

TEST(VerifyPassword, RejectsABlockThatAddsUpToAnotherTarget) {
    // Everything is right except the target, which is off by one, so acceptance needs the sum to
    // match exactly.
    CArchiveProject project = ProtectedProject(MakePwdTest(kPassword, 2, 0, PasswordVerificationTarget + 1));
    EXPECT_FALSE(project.VerifyPassword(kPassword));
}

TEST(VerifyPassword, LeavesTheCipherKeyedWithThePasswordForThePayload) {
    CArchiveProject project = ProtectedProject(MakePwdTest(kPassword, 1, 0));
    ASSERT_TRUE(project.VerifyPassword(kPassword));

    std::mt19937 random(5);
    const Bytes plain = openssl_aes::RandomBytes(random, 48);
    const Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
    const Bytes stored = openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Cbc,
                                          KeyOf(kPassword), iv, plain);
    Bytes buffer = stored;
    // DecryptPayload must undo OpenSSL's CBC encryption from PayloadInitialChainBlock when given
    // only the key VerifyPassword left.
    DecryptPayload(buffer.data(), static_cast<std::uint32_t>(buffer.size()), project.ArchiveKey);
    EXPECT_EQ(buffer, plain);

    // ECB decryption with the project's own cipher agrees with OpenSSL too.
    Bytes viaCipher(48);
    // Cipher was keyed by VerifyPassword itself; no key is set here.
    project.Cipher.Decrypt(stored.data(), viaCipher.data(), 48, CAesCipher::ECB);
    EXPECT_EQ(viaCipher, openssl_aes::Run(openssl_aes::Direction::Decrypt, openssl_aes::Mode::Ecb,
                                          KeyOf(kPassword), {}, stored));
}

TEST(VerifyPassword, AcceptsAnythingAndTouchesNothingWithoutProtection) {
    CArchiveProject project;
    project.PwdTest = MakePwdTest(kPassword, 1, 0);
    // A two-byte value no derivation would give, so any write to ArchiveKey shows.
    project.ArchiveKey = {0xAA, 0xBB};
    for (const char* password : {"", "wrong", kPassword}) {
        EXPECT_TRUE(project.VerifyPassword(password)) << password;
        EXPECT_EQ(project.ArchiveKey, (Bytes{0xAA, 0xBB}));
    }
}

}  // namespace
