/*
 * Checks CAesCipher decryption against FIPS-197 examples and against OpenSSL, for both engines,
 * ECB and CBC, and 16- and 32-byte keys. Tests that need AES instructions skip or continue on a
 * processor without them, since SetEngine then returns false. Besides whole-buffer results, they
 * cover the chain block kept between Decrypt calls, DecryptChained starting at any block, SetKey
 * restarting the chain, and DecryptPayload decrypting from PayloadInitialChainBlock with an
 * explicit key or the one held in theProject.ArchiveKey.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "AesCipher.h"
#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "OpenSslAes.h"

namespace {

using openssl_aes::Bytes;
using openssl_aes::Direction;
using openssl_aes::RandomBytes;

// Narrows a buffer size to the 32-bit count passed to Decrypt and DecryptPayload.
std::uint32_t Size32(const Bytes& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

// The first `size` bytes; `size` must not exceed bytes.size(). With length - length % 16 it keeps
// only whole blocks, e.g. 35 bytes give 32.
Bytes Head(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

// Derives the key with DeriveArchiveKey, the same way the password check fills
// theProject.ArchiveKey.
Bytes KeyOfPassword(const char* password) {
    Bytes key;
    DeriveArchiveKey(password, key);
    return key;
}

// The examples of FIPS-197 appendix C.1 (AES-128) and C.3 (AES-256), with
// each engine.
TEST(AesCipher, DecryptBlockGivesThePlaintextOfTheFips197Examples) {
    const Bytes plaintext = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const struct {
        std::size_t nKeyLength;
        Bytes ciphertext;
    } examples[] = {
        {16, {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a}},
        {32, {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}},
    };
    const Bytes zeroChain(16, 0);
    for (const auto& example : examples) {
        for (const CAesCipher::EEngine engine : {CAesCipher::EEngine::Tables, CAesCipher::EEngine::AesInstructions}) {
            CAesCipher cipher;
            if (!cipher.SetEngine(engine)) {
                continue;  // no AES instructions here: the tables alone
            }
            SCOPED_TRACE(testing::Message() << example.nKeyLength * 8 << "-bit key, engine "
                                            << static_cast<int>(engine));
            // Key bytes count up from zero: 00 to 0f for the 16-byte key, 00 to 1f for the 32-byte
            // one.
            Bytes key(example.nKeyLength);
            for (std::size_t i = 0; i < key.size(); ++i) {
                key[i] = static_cast<std::uint8_t>(i);
            }
            // The key length is passed in bytes, so 16 or 32 here.
            cipher.SetKey(key.data(), zeroChain.data(), static_cast<int>(key.size()), 16);

            Bytes out(16);
            // The single-block call and ECB Decrypt over one block must agree; the second reads
            // and writes the same buffer.
            cipher.DecryptBlock(example.ciphertext.data(), out.data());
            EXPECT_EQ(out, plaintext);
            Bytes inPlace = example.ciphertext;
            cipher.Decrypt(inPlace.data(), inPlace.data(), 16, CAesCipher::ECB);
            EXPECT_EQ(inPlace, plaintext);
        }
    }
}

// One parameter set: nMode is the CAesCipher mode, opensslMode the matching mode of the reference
// run, szName the test name.
struct SModeCase {
    const char* szName;
    int nMode;
    openssl_aes::Mode opensslMode;
    CAesCipher::EEngine eEngine;
    std::size_t nKeyLength;  // 16: AES-128, 32: AES-256
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const SModeCase& modeCase, std::ostream* out) { *out << modeCase.szName; }

class AesCipherAgainstOpenSsl : public testing::TestWithParam<SModeCase> {
protected:
    // Lengths around block boundaries, with tails of every kind, up to many blocks.
    static constexpr std::size_t kLengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 100, 255, 256, 1000, 4101, 65539};

    // A fresh cipher is asked, so the whole test is skipped when this engine cannot be used here.
    void SetUp() override {
        if (!CAesCipher().SetEngine(GetParam().eEngine)) {
            GTEST_SKIP() << "this processor has no AES instructions";
        }
    }

    // Each fixture reseeds, so every case draws repeatable data; ECB and CBC cases get different
    // seeds.
    std::mt19937 m_random{GetParam().nMode == CAesCipher::CBC ? 2024u : 1997u};
    // m_key and m_iv draw from m_random and are declared after it; members initialise in
    // declaration order, so moving them above it would read an unconstructed generator.
    const Bytes m_key = RandomBytes(m_random, GetParam().nKeyLength);
    const Bytes m_iv = RandomBytes(m_random, 16);

    // Returns a new cipher whose chain starts at m_iv, so each call begins a fresh stream; SetUp
    // has already skipped engines that SetEngine would refuse.
    CAesCipher KeyedCipher() const {
        CAesCipher cipher;
        EXPECT_TRUE(cipher.SetEngine(GetParam().eEngine));
        cipher.SetKey(m_key.data(), m_iv.data(), static_cast<int>(m_key.size()), 16);
        return cipher;
    }

    // What OpenSSL makes of the whole blocks of `input`.
    Bytes Expected(const Bytes& input) const {
        // Only whole blocks go to OpenSSL, since the cipher leaves the tail alone: 33 input bytes
        // give 32 expected bytes.
        return openssl_aes::Run(Direction::Decrypt, GetParam().opensslMode, m_key, m_iv,
                                Head(input, input.size() - input.size() % 16));
    }
};

// In place and into a second buffer give the same bytes; what follows the
// last whole block is left as it was in the output buffer.
TEST_P(AesCipherAgainstOpenSsl, DecryptsWholeBlocksInPlaceOrNotAndLeavesTheTailUntouched) {
    for (const std::size_t length : kLengths) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "length " << length << (inPlace ? ", in place" : ", out of place"));
            const Bytes input = RandomBytes(m_random, length);
            // In place, `before` is the input itself; out of place it is other random bytes, so a
            // tail written over by mistake would no longer match.
            const Bytes before = inPlace ? input : RandomBytes(m_random, length);
            Bytes output = before;
            // In place, source and destination are both `output`, which starts as a copy of the
            // input.
            KeyedCipher().Decrypt(inPlace ? output.data() : input.data(), output.data(), Size32(input),
                                  GetParam().nMode);

            // E.g. length 4101 gives 4096 decrypted bytes and a 5-byte tail.
            const std::size_t whole = length - length % 16;
            EXPECT_EQ(Head(output, whole), Expected(input));
            EXPECT_TRUE(std::equal(output.begin() + static_cast<std::ptrdiff_t>(whole), output.end(),
                                   before.begin() + static_cast<std::ptrdiff_t>(whole)));
        }
    }
}

// The cipher keeps the last ciphertext block between calls, so decrypting in pieces must equal one
// OpenSSL run; zero-block calls such as in {0, 40, 0} must change nothing.
TEST_P(AesCipherAgainstOpenSsl, CarriesTheChainBlockAcrossCalls) {
    const Bytes input = RandomBytes(m_random, 16 * 40);
    const Bytes expected = Expected(input);
    // Splits at block boundaries: first block alone, uneven parts, many small calls.
    const std::vector<std::vector<std::size_t>> splits = {{1, 39}, {17, 3, 20}, {39, 1}, {0, 40, 0},
                                                          {5, 5, 5, 5, 5, 5, 5, 5}};
    for (const auto& split : splits) {
        Bytes buffer = input;
        CAesCipher cipher = KeyedCipher();
        std::size_t offset = 0;
        for (const std::size_t blocks : split) {
            cipher.Decrypt(buffer.data() + offset, buffer.data() + offset, static_cast<std::uint32_t>(16 * blocks),
                           GetParam().nMode);
            offset += 16 * blocks;
        }
        EXPECT_EQ(buffer, expected) << "split into " << split.size() << " calls";
    }
}

// Every mix of mode, engine and key length, eight cases, named by szName.
INSTANTIATE_TEST_SUITE_P(
    Modes, AesCipherAgainstOpenSsl,
    testing::Values(
        SModeCase{"EcbTables", CAesCipher::ECB, openssl_aes::Mode::Ecb, CAesCipher::EEngine::Tables, 16},
        SModeCase{"CbcTables", CAesCipher::CBC, openssl_aes::Mode::Cbc, CAesCipher::EEngine::Tables, 16},
        SModeCase{"EcbAesInstructions", CAesCipher::ECB, openssl_aes::Mode::Ecb, CAesCipher::EEngine::AesInstructions, 16},
        SModeCase{"CbcAesInstructions", CAesCipher::CBC, openssl_aes::Mode::Cbc, CAesCipher::EEngine::AesInstructions, 16},
        SModeCase{"Ecb256Tables", CAesCipher::ECB, openssl_aes::Mode::Ecb, CAesCipher::EEngine::Tables, 32},
        SModeCase{"Cbc256Tables", CAesCipher::CBC, openssl_aes::Mode::Cbc, CAesCipher::EEngine::Tables, 32},
        SModeCase{"Ecb256AesInstructions", CAesCipher::ECB, openssl_aes::Mode::Ecb, CAesCipher::EEngine::AesInstructions, 32},
        SModeCase{"Cbc256AesInstructions", CAesCipher::CBC, openssl_aes::Mode::Cbc, CAesCipher::EEngine::AesInstructions, 32}),
                         [](const testing::TestParamInfo<SModeCase>& caseInfo) { return caseInfo.param.szName; });

TEST(AesCipher, UsesTheAesInstructionsExactlyWhereTheProcessorHasThem) {
    CAesCipher cipher;
    // A new cipher picks the AES instructions exactly when HasAesInstructions reports them.
    EXPECT_EQ(cipher.GetEngine(), CAesCipher::HasAesInstructions() ? CAesCipher::EEngine::AesInstructions
                                                                    : CAesCipher::EEngine::Tables);
    EXPECT_TRUE(cipher.SetEngine(CAesCipher::EEngine::Tables));
    EXPECT_EQ(cipher.GetEngine(), CAesCipher::EEngine::Tables);
    // SetEngine reports whether the engine can be used, so asking for the instructions fails only
    // without them.
    EXPECT_EQ(cipher.SetEngine(CAesCipher::EEngine::AesInstructions), CAesCipher::HasAesInstructions());
}

// Decrypting from the ciphertext block before any whole-block offset gives
// the bytes of the whole decryption there, whatever the engine, and leaves
// the cipher's own chain block where it was.
TEST(AesCipher, DecryptsAnyPartOfACbcStreamFromTheBlockBeforeIt) {
    std::mt19937 random(67);
    const Bytes key = RandomBytes(random, 16);
    const Bytes iv = RandomBytes(random, 16);
    const Bytes input = RandomBytes(random, 16 * 67);
    const Bytes expected = openssl_aes::Run(Direction::Decrypt, openssl_aes::Mode::Cbc, key, iv, input);
    for (const auto engine : {CAesCipher::EEngine::Tables, CAesCipher::EEngine::AesInstructions}) {
        CAesCipher cipher;
        if (!cipher.SetEngine(engine)) {
            continue;  // no AES instructions on this processor
        }
        cipher.SetKey(key.data(), iv.data(), 16, 16);
        for (const std::size_t first : {0u, 1u, 7u, 8u, 9u, 33u, 66u}) {
            for (const std::size_t blocks : {1u, 3u, 8u, 17u}) {
                // Clamped to the blocks left after `first`: from block 66, asking 17 blocks gives
                // 1 block, 16 bytes.
                const std::size_t count = 16 * std::min(blocks, 67 - first);
                // CBC XORs each decrypted block with the ciphertext block before it, so block 0
                // chains from the IV and block n from ciphertext block n - 1.
                const std::uint8_t* chain = first == 0 ? iv.data() : input.data() + 16 * (first - 1);
                Bytes output(count);
                cipher.DecryptChained(chain, input.data() + 16 * first, output.data(), count);
                EXPECT_TRUE(std::equal(output.begin(), output.end(),
                                       expected.begin() + static_cast<std::ptrdiff_t>(16 * first)))
                    << "from block " << first << ", " << blocks << " blocks";
            }
        }
        // After the DecryptChained calls, a full Decrypt from the IV set by SetKey must still
        // match, showing those calls left the cipher's own chain block alone.
        Bytes whole = input;
        cipher.Decrypt(whole.data(), whole.data(), whole.size(), CAesCipher::CBC);
        EXPECT_EQ(whole, expected);
    }
}

TEST(AesCipher, SetKeyRestartsTheChainFromTheGivenBlock) {
    std::mt19937 random(7);
    const Bytes key = RandomBytes(random, 16);
    const Bytes iv = RandomBytes(random, 16);
    const Bytes input = RandomBytes(random, 64);
    CAesCipher cipher;
    cipher.SetKey(key.data(), iv.data(), 16, 16);
    Bytes first(64);
    cipher.Decrypt(input.data(), first.data(), 64, CAesCipher::CBC);

    // Setting the key again restarts the chain at iv; without that the second pass would chain
    // from the last block of the first and differ.
    cipher.SetKey(key.data(), iv.data(), 16, 16);
    Bytes second(64);
    cipher.Decrypt(input.data(), second.data(), 64, CAesCipher::CBC);
    EXPECT_EQ(first, second);
}

TEST(DecryptPayload, DecryptsWholeBlocksFromTheInitialChainBlockAndLeavesTheTailAsStored) {
    std::mt19937 random(35);
    const Bytes key = RandomBytes(random, 16);
    // DecryptPayload starts its chain at PayloadInitialChainBlock, so the reference encryption
    // uses the same block.
    const Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
    for (const std::size_t length : {0u, 1u, 15u, 16u, 35u, 4103u}) {
        SCOPED_TRACE(length);
        const std::size_t whole = length - length % 16;
        const Bytes plain = RandomBytes(random, whole);
        // Only the whole blocks are encrypted; the tail is appended as it is, since DecryptPayload
        // must leave it as stored.
        Bytes stored = openssl_aes::Run(Direction::Encrypt, openssl_aes::Mode::Cbc, key, iv, plain);
        const Bytes tail = RandomBytes(random, length % 16);
        stored.insert(stored.end(), tail.begin(), tail.end());

        Bytes buffer = stored;
        DecryptPayload(buffer.data(), Size32(buffer), key);

        Bytes expected = plain;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(buffer, expected);
    }
}

TEST(DecryptPayload, UsesTheKeyThatThePasswordCheckLeftInTheProject) {
    std::mt19937 random(273);
    const Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
    const Bytes plain = RandomBytes(random, 64);
    const Bytes stored = openssl_aes::Run(Direction::Encrypt, openssl_aes::Mode::Cbc, KeyOfPassword("pass"), iv, plain);

    // The overload without a key takes it from theProject.ArchiveKey; it is cleared right after
    // the call, so later tests do not inherit it whether or not the check passes.
    theProject.ArchiveKey = KeyOfPassword("pass");
    Bytes buffer = stored;
    DecryptPayload(buffer.data(), Size32(buffer));
    theProject.ArchiveKey.clear();
    EXPECT_EQ(buffer, plain);
}

}  // namespace
