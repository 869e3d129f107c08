// The authenticated protection format as the stub reads it: the password
// check is the payload's authentication, so every other password and every
// changed byte are refused, and the accepted key decrypts the payload as
// OpenSSL encrypted it (tests/core/ProtectedFormatWriter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveProject.h"
#include "ProtectedFormatWriter.h"
#include "ResourceSource.h"

namespace {

using protected_format::Bytes;

// Few iterations keep the table fast; the count is the block's to say.
constexpr std::uint32_t kIterations = 1000;

Bytes Zip(std::size_t size) {
    Bytes zip(size);
    for (std::size_t i = 0; i < size; ++i) {
        zip[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    }
    return zip;
}

class PayloadProtectionTest : public testing::Test {
protected:
    ~PayloadProtectionTest() override { theProject = CArchiveProject(); }

    // Embeds a protected payload as a packer does, and loads the project.
    bool Load(const protected_format::CProtectedPayload& payload) {
        m_resources.Set("PROJECT", "PasswordProtected=1\n");
        m_resources.Set("LICENSE", std::string(1, '\0'));
        m_resources.Set("ARCHIVE", payload.m_stored);
        m_resources.Set(kProtectionBlock, payload.m_protection);
        theProject = CArchiveProject();
        return theProject.Load();
    }

    CMemoryResourceSource m_resources;
    CScopedResourceSource m_scoped{m_resources};
};

struct CPasswordCase {
    const char* m_pszPacked;
    const char* m_pszTyped;
};

// Every character counts: past the 24th, after a hyphen, beyond ASCII,
// white space around it; and the pairs that open each other's archive in the
// legacy format.
TEST_F(PayloadProtectionTest, EveryPasswordButThePackedOneIsRefused) {
    const CPasswordCase refused[] = {
        {"Correct-Horse-9", "Correct-Horse-9-x"},
        {"Correct-Horse-9", "Correct-Horse-9-and-then-some-more-extra-words"},
        {"Correct-Horse-9", "correct-Horse-9"},
        {"Correct-Horse-9", "Correct-Horse-9 "},
        {"Correct-Horse-9", " Correct-Horse-9"},
        {"Correct-Horse-9", ""},
        {"Correct-Horse-9-and-then-some-more-extra-words", "Correct-Horse-9-and-then-some-more-extra-wordz"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0124"},  // the 30th
        {"a-b-c-d-efgh", "a-b-c-d-efgX"},                                      // after the fourth piece
        {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "123",             // "пароль123"
         "\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96" "123"},            // "ЖЖЖЖЖЖ123"
        {"vvvv", "\xc3\xbc-\xc3\xb6"},                                           // both the zero key there
        {"Kq3-mZt 7", "Kq3-mZt\t7"},
    };
    const Bytes zip = Zip(1000);
    for (const CPasswordCase& c : refused) {
        SCOPED_TRACE(std::string("packed '") + c.m_pszPacked + "', typed '" + c.m_pszTyped + "'");
        ASSERT_TRUE(Load(protected_format::Protect(zip, c.m_pszPacked, kIterations)));
        EXPECT_FALSE(theProject.VerifyPassword(c.m_pszTyped));
        EXPECT_TRUE(theProject.ArchiveKey.empty());
        EXPECT_TRUE(theProject.VerifyPassword(c.m_pszPacked));
        EXPECT_EQ(theProject.ArchiveKey.size(), kProtectionKeySize);
    }
}

// The accepted key reads the payload back through the decrypting view,
// whatever the size's remainder (the last block is filled up with zeros,
// which the view never shows).
TEST_F(PayloadProtectionTest, AcceptedPasswordReadsThePayloadBackAsPacked) {
    // Within one piece, across pieces, and a last piece of one block.
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{33}, std::size_t{4096 + 5},
                                   std::size_t{3 * 4096 + 16}, std::size_t{5 * 4096}}) {
        SCOPED_TRACE(size);
        const Bytes zip = Zip(size);
        const auto payload = protected_format::Protect(zip, "Right One", kIterations, static_cast<std::uint8_t>(size));
        ASSERT_EQ(payload.m_stored.size(), (size + 15) / 16 * 16);
        ASSERT_TRUE(Load(payload));
        ASSERT_TRUE(theProject.VerifyPassword("Right One"));
        const CPayloadView view = theProject.PayloadView(payload.m_stored);
        ASSERT_EQ(view.size(), size);
        std::vector<std::uint8_t> buffer;
        const auto whole = view.Read(0, size, buffer);
        EXPECT_EQ(Bytes(whole.begin(), whole.end()), zip);
        const auto tail = view.Read(size - 1, 1, buffer);
        EXPECT_EQ(tail[0], zip.back());
    }
}

// The right password no longer opens a payload or a block with one byte
// changed anywhere: an attacker who can rewrite the archive's CRC-32 still
// cannot change what it installs.
TEST_F(PayloadProtectionTest, OneChangedByteOfThePayloadOrTheBlockIsRefused) {
    // Three pieces of 4 KiB and a part of one.
    const Bytes zip = Zip(3 * 4096 + 1000);
    const auto packed = protected_format::Protect(zip, "Right One", kIterations);
    const struct {
        const char* m_pszWhere;
        bool m_bBlock;
        std::size_t m_nOffset;
    } changes[] = {
        {"first payload byte", false, 0},
        {"last byte of the first piece", false, 4095},
        {"middle of the payload", false, 6000},
        {"first byte of the last piece", false, 3 * 4096},
        {"last payload byte", false, packed.m_stored.size() - 1},
        {"iteration count", true, 8},
        {"salt", true, 12},
        {"initial chain block", true, 30},
        {"plain size", true, 44},
        {"tag", true, 60},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.m_pszWhere);
        auto damaged = packed;
        (change.m_bBlock ? damaged.m_protection : damaged.m_stored).at(change.m_nOffset) ^= 0x04;
        ASSERT_TRUE(Load(damaged));
        EXPECT_FALSE(theProject.VerifyPassword("Right One"));
        EXPECT_TRUE(theProject.ArchiveKey.empty());
    }
    // Another piece size that the stub takes: the digests are of other pieces.
    CPayloadProtection otherPieces = *CPayloadProtection::Decode(packed.m_protection);
    otherPieces.m_nPieceSize *= 2;
    auto repieced = packed;
    repieced.m_protection = otherPieces.Encode();
    ASSERT_TRUE(Load(repieced));
    EXPECT_FALSE(theProject.VerifyPassword("Right One")) << "piece size";
    // Two pieces swapped: every digest is right, but not in its place.
    auto swapped = packed;
    std::swap_ranges(swapped.m_stored.begin(), swapped.m_stored.begin() + 4096, swapped.m_stored.begin() + 4096);
    ASSERT_TRUE(Load(swapped));
    EXPECT_FALSE(theProject.VerifyPassword("Right One")) << "pieces swapped";
    for (const std::size_t size : {packed.m_stored.size() - 16, packed.m_stored.size() + 16}) {
        auto resized = packed;
        resized.m_stored.resize(size);
        ASSERT_TRUE(Load(resized));
        EXPECT_FALSE(theProject.VerifyPassword("Right One")) << "payload of " << size << " bytes";
    }
}

// A block that is not of this format fails the load (message 200), as a
// missing PWDTEST does.
TEST_F(PayloadProtectionTest, MalformedBlockFailsTheLoad) {
    const auto packed = protected_format::Protect(Zip(100), "Right One", kIterations);
    CPayloadProtection protection = *CPayloadProtection::Decode(packed.m_protection);
    std::vector<std::pair<const char*, Bytes>> blocks;
    blocks.emplace_back("one byte short", Bytes(packed.m_protection.begin(), packed.m_protection.end() - 1));
    Bytes magic = packed.m_protection;
    magic[0] = 'X';
    blocks.emplace_back("another magic", magic);
    Bytes version = packed.m_protection;
    version[4] = 1;
    blocks.emplace_back("another version", version);
    for (const std::uint32_t piece : {std::uint32_t{0}, kMinProtectionPieceSize / 2, kMinProtectionPieceSize + 16,
                                      kMaxProtectionPieceSize * 2}) {
        CPayloadProtection odd = protection;
        odd.m_nPieceSize = piece;
        blocks.emplace_back("a piece size out of range or not a power of two", odd.Encode());
    }
    protection.m_nIterations = 0;
    blocks.emplace_back("no iterations", protection.Encode());
    protection.m_nIterations = kMaxProtectionIterations + 1;
    blocks.emplace_back("too many iterations", protection.Encode());
    for (const auto& [name, block] : blocks) {
        auto damaged = packed;
        damaged.m_protection = block;
        EXPECT_FALSE(Load(damaged)) << name;
    }
    protection.m_nIterations = kMaxProtectionIterations;
    auto most = packed;
    most.m_protection = protection.Encode();
    EXPECT_TRUE(Load(most)) << "the most iterations taken";
}

}  // namespace
