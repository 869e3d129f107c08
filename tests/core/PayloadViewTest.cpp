// The decrypting view against whole decryption: every part of a protected
// payload, at any offset and of any length, reads as the same bytes that
// decrypting the whole payload gives, with either engine of the cipher.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "OpenSslAes.h"
#include "PayloadView.h"

namespace {

using openssl_aes::Bytes;

// The payload as the packer stores it: whole blocks in CBC mode from the
// initial chain block, a final part of fewer than 16 bytes plain.
Bytes Encrypt(const Bytes& plain, const Bytes& key) {
    // Rounds down to whole 16-byte blocks. For 35 bytes, 32 are encrypted and the last 3 are
    // appended unencrypted.
    const std::size_t whole = plain.size() - plain.size() % 16;
    const Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
    // CBC chains from PayloadInitialChainBlock, the same block the view and DecryptPayload start
    // from.
    Bytes stored = openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Cbc, key, iv,
                                    Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(whole)));
    stored.insert(stored.end(), plain.begin() + static_cast<std::ptrdiff_t>(whole), plain.end());
    return stored;
}

// Runs each test once per engine. SetUp skips an engine that this processor cannot use.
class PayloadViewTest : public testing::TestWithParam<CAesCipher::EEngine> {
protected:
    void SetUp() override {
        // A throwaway cipher probes the engine; SetEngine returns false when the engine is not
        // available.
        if (!CAesCipher().SetEngine(GetParam())) {
            GTEST_SKIP() << "this processor has no AES instructions";
        }
    }

    CPayloadView View(const Bytes& stored) const {
        // The plain size equals the stored size because this layout keeps the tail unpadded.
        CPayloadView view(stored, m_key, PayloadInitialChainBlock, stored.size());
        // Selects the engine under test on the view's own cipher; without this the view would run
        // whatever engine it picks by default.
        EXPECT_TRUE(view.Cipher()->SetEngine(GetParam()));
        return view;
    }

    std::mt19937 m_random{4242};
    // Relies on member order: m_random is declared first, so it is seeded before this key is drawn
    // from it.
    const Bytes m_key = openssl_aes::RandomBytes(m_random, 16);
};

TEST_P(PayloadViewTest, ReadsEveryRangeAsTheWholeDecryptionHasIt) {
    // The lengths cover less than one block, exactly one, a 3-byte plain tail after two blocks,
    // just over 4096, and a large payload.
    for (const std::size_t length : {1u, 15u, 16u, 35u, 4103u, 70001u}) {
        const Bytes plain = openssl_aes::RandomBytes(m_random, length);
        const Bytes stored = Encrypt(plain, m_key);
        Bytes whole = stored;
        // The whole-payload decryption is the reference that every ranged read must match.
        DecryptPayload(whole.data(), whole.size(), m_key);
        ASSERT_EQ(whole, plain);

        const CPayloadView view = View(stored);
        ASSERT_EQ(view.size(), length);
        // Starts and ends on and off block boundaries, in the plain tail,
        // across it, empty ranges, the whole payload.
        const std::size_t cases[][2] = {{0, length},          {0, 0},          {0, 1},
                                        {1, length - 1},      {3, 13},         {7, 20},
                                        {15, 2},              {16, 16},        {17, 31},
                                        {length / 2, length / 3}, {length - 1, 1}, {length, 0},
                                        {length - length % 16, length % 16}};
        Bytes buffer;
        for (const auto& range : cases) {
            // Clamping keeps each range inside short payloads. For length 15, {7, 20} becomes
            // offset 7 with count 8, and {16, 16} becomes offset 15 with count 0.
            const std::size_t offset = std::min(range[0], length);
            const std::size_t count = std::min(range[1], length - offset);
            // One buffer is reused across reads, so an earlier read's bytes must not leak into a
            // later result.
            const auto bytes = view.Read(offset, count, buffer);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(offset),
                                   plain.begin() + static_cast<std::ptrdiff_t>(offset + count)))
                << "length " << length << ", offset " << offset << ", count " << count;
            EXPECT_EQ(bytes.size(), count);
        }
    }
}

TEST_P(PayloadViewTest, ReadsConsecutivePiecesOfOddSizesIntoOneBuffer) {
    // 100003 is 6250 whole blocks plus a 3-byte plain tail, so the last pieces read across into
    // the tail.
    const Bytes plain = openssl_aes::RandomBytes(m_random, 100003);
    const Bytes stored = Encrypt(plain, m_key);
    const CPayloadView view = View(stored);
    Bytes joined;
    Bytes buffer;
    // Random piece sizes from 1 to 5000 make reads start and end off block boundaries.
    std::uniform_int_distribution<std::size_t> pieceSize(1, 5000);
    for (std::size_t offset = 0; offset < plain.size();) {
        // Shortens the last piece to what remains.
        const std::size_t count = std::min(pieceSize(m_random), plain.size() - offset);
        const auto bytes = view.Read(offset, count, buffer);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
        offset += count;
    }
    EXPECT_TRUE(joined == plain);
}

TEST_P(PayloadViewTest, RefusesRangesPastTheEnd) {
    const Bytes stored = Encrypt(openssl_aes::RandomBytes(m_random, 40), m_key);
    const CPayloadView view = View(stored);
    Bytes buffer;
    // Offset 41 lies past the 40 bytes even with nothing to read, and 30 + 11 ends one byte past
    // the end.
    EXPECT_THROW(view.Read(41, 0, buffer), CLogicError);
    EXPECT_THROW(view.Read(30, 11, buffer), CLogicError);
    // 1 + SIZE_MAX wraps around to 0, so this range must be refused, not taken as empty.
    EXPECT_THROW(view.Read(1, SIZE_MAX, buffer), CLogicError);
    // An empty read that starts exactly at the end is allowed.
    EXPECT_NO_THROW(view.Read(40, 0, buffer));
}

INSTANTIATE_TEST_SUITE_P(Engines, PayloadViewTest,
                         testing::Values(CAesCipher::EEngine::Tables, CAesCipher::EEngine::AesInstructions),
                         [](const testing::TestParamInfo<CAesCipher::EEngine>& engineCase) {
                             return engineCase.param == CAesCipher::EEngine::Tables ? "Tables" : "AesInstructions";
                         });

TEST(PlainPayloadView, GivesTheStoredBytesThemselvesWithoutCopying) {
    const Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Built from the stored bytes alone, the view reads them as plain.
    const CPayloadView view(stored);
    Bytes buffer;
    const auto bytes = view.Read(2, 5, buffer);
    // The span points into the stored bytes themselves, and the scratch buffer stays empty.
    EXPECT_EQ(bytes.data(), stored.data() + 2);
    EXPECT_EQ(bytes.size(), 5u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(view.IsEncrypted());
    // 5 + 5 ends one byte past the 9 stored bytes.
    EXPECT_THROW(view.Read(5, 5, buffer), CLogicError);
}

}  // namespace
