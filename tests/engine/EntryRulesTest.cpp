// The entry rules that the extraction applies and sfxpack checks before
// packing: which names and links are refused, and which the extraction
// would take under a changed name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "EntryRules.h"
#include "SaturatingSum.h"

namespace {

using namespace std::string_view_literals;

struct CNameCase {
    std::string_view m_name;
    bool m_bDirectory;
    EEntryFault m_expected;
};

TEST(EntryRulesTest, NamesAreTakenChangedOrRefused) {
    const CNameCase cases[] = {
        {"a.txt", false, EEntryFault::None},
        {"dir/sub/a.txt", false, EEntryFault::None},
        {"./dot/a.txt", false, EEntryFault::None},
        {"dir/", true, EEntryFault::None},
        {"./", true, EEntryFault::None},  // the target folder itself: nothing to create
        {"..a/b..", false, EEntryFault::None},
        {"x:b.txt", false, EEntryFault::DrivePrefix},
        {"C:/b.txt", false, EEntryFault::DrivePrefix},
        {"1:b.txt", false, EEntryFault::None},  // not a drive: kept as it is
        {"/etc/b.txt", false, EEntryFault::AbsoluteName},
        {"//b", false, EEntryFault::AbsoluteName},
        {"dir\\b.txt", false, EEntryFault::Backslash},
        {"b.txt\0.sh"sv, false, EEntryFault::NulByte},
        {"../b.txt", false, EEntryFault::DotDotSegment},
        {"sub/../../b.txt", false, EEntryFault::DotDotSegment},
        {"sub\\..\\b.txt", false, EEntryFault::DotDotSegment},
        {"x:../b.txt", false, EEntryFault::DotDotSegment},  // refused before renamed
        {"./", false, EEntryFault::NoName},
        {"", false, EEntryFault::NoName},
        {"C:", false, EEntryFault::NoName},
        {"/", false, EEntryFault::NoName},
    };
    for (const CNameCase& c : cases) {
        const EEntryFault fault = CheckEntryName(c.m_name, c.m_bDirectory);
        EXPECT_EQ(fault, c.m_expected) << "'" << c.m_name << "'";
        EXPECT_NE(std::string(DescribeEntryFault(fault)), "");
    }
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::DrivePrefix));
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::AbsoluteName));
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::Backslash));
    EXPECT_TRUE(IsRefusedByExtraction(EEntryFault::NulByte));
    EXPECT_TRUE(IsRefusedByExtraction(EEntryFault::NoName));
}

CZipEntryInfo Entry(std::string name, bool directory, std::uint64_t size = 0, std::uint16_t method = 8) {
    CZipEntryInfo info;
    info.m_strName = std::move(name);
    info.m_bDirectory = directory;
    info.m_nUncompressedSize = size;
    info.m_nMethod = method;
    return info;
}

TEST(EntryRulesTest, EntriesAreCheckedForDataMethodAndEncryption) {
    CZipEntryInfo encrypted = Entry("a.txt", false, 5);
    encrypted.m_bEncrypted = true;
    CZipEntryInfo backslash = Entry("dir/a.txt", false, 5);
    backslash.m_bBackslashInName = true;
    const std::pair<CZipEntryInfo, EEntryFault> cases[] = {
        {Entry("a.txt", false, 5), EEntryFault::None},
        {Entry("empty/", true, 0, 0), EEntryFault::None},
        {Entry("folder/", true, 1), EEntryFault::DirectoryWithData},
        {Entry("a.bz2", false, 5, 12), EEntryFault::UnsupportedMethod},
        {encrypted, EEntryFault::Encrypted},
        {backslash, EEntryFault::Backslash},
        // A refused name wins over a method, a method over a renamed name.
        {Entry("../a.bz2", false, 5, 12), EEntryFault::DotDotSegment},
        {Entry("x:a.bz2", false, 5, 12), EEntryFault::UnsupportedMethod},
    };
    for (const auto& [info, expected] : cases) {
        EXPECT_EQ(CheckEntry(info), expected) << info.m_strName;
    }
}

TEST(EntryRulesTest, LinkTargetsMustStayInsideAndHoldNoNul) {
    EXPECT_EQ(CheckLinkTarget("bin/link", "../docs/readme"), EEntryFault::None);
    EXPECT_EQ(CheckLinkTarget("link", "/etc/passwd"), EEntryFault::UnsafeLinkTarget);
    EXPECT_EQ(CheckLinkTarget("sub/link", "../../x"), EEntryFault::UnsafeLinkTarget);
    EXPECT_EQ(CheckLinkTarget("link", "x/..\0/y"sv), EEntryFault::UnsafeLinkTarget);
}

TEST(EntryRulesTest, SizesAddWithoutWrapping) {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    const struct {
        std::uint64_t m_nA, m_nB, m_nSum;
    } cases[] = {
        {0, 0, 0},
        {1, 2, 3},
        {kMax - (std::uint64_t{1} << 20), std::uint64_t{1} << 20, kMax},
        {kMax - (std::uint64_t{1} << 20), (std::uint64_t{1} << 20) + 5, kMax},  // wrapped: 4
        {kMax, kMax, kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddSaturating(c.m_nA, c.m_nB), c.m_nSum) << c.m_nA << " + " << c.m_nB;
    }
}

}  // namespace
