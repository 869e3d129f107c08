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

// One row of the name table: the name as given, whether the entry is a directory, and the fault
// that CheckEntryName must return for a Posix target.
struct CNameCase {
    // A string_view with the sv suffix keeps an embedded NUL: "b.txt\0.sh"sv holds all 9 bytes,
    // where a plain literal would end at the NUL and hide the fault.
    std::string_view m_name;
    // The same name can pass or fail by kind: "./" as a directory is the target folder itself and
    // passes, but as a file it gives NoName.
    bool m_bDirectory;
    EEntryFault m_expected;
};

// Both halves of the rule are checked here: each row's fault for Posix, then which faults stop the
// extraction and which it takes under a changed name.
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
        // The Posix target leaves out the Windows-only rules, so "1:b.txt" passes here but gets
        // Colon in the Windows test below.
        const EEntryFault fault = CheckEntryName(c.m_name, c.m_bDirectory, ETargetNames::Posix);
        EXPECT_EQ(fault, c.m_expected) << "'" << c.m_name << "'";
        // Each fault, None included, needs a non-empty description, so a refusal message can
        // always give its reason.
        EXPECT_NE(std::string(DescribeEntryFault(fault)), "");
    }
    // These three are not refused: the extraction takes such names under a changed name, as the
    // absolute and drive names that land inside the target show.
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::DrivePrefix));
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::AbsoluteName));
    EXPECT_FALSE(IsRefusedByExtraction(EEntryFault::Backslash));
    // A NUL byte or an empty name has no changed form that could be taken, so these stop the
    // extraction.
    EXPECT_TRUE(IsRefusedByExtraction(EEntryFault::NulByte));
    EXPECT_TRUE(IsRefusedByExtraction(EEntryFault::NoName));
}

// Names that Windows would read otherwise than written, change or cannot
// hold: refused for Windows, taken as they are elsewhere (unless the
// portable rules refuse or change them).
struct CWindowsNameCase {
    // A std::string, because several rows are built at run time by concatenation.
    std::string m_name;
    // The fault expected for a Windows target; m_posix is the fault for the same name on Posix.
    EEntryFault m_windows;
    EEntryFault m_posix;
};

TEST(EntryRulesTest, WindowsRefusesNamesThatItWouldChangeOrCannotHold) {
    constexpr auto kNone = EEntryFault::None;
    // One code point in 4 UTF-8 bytes and 2 UTF-16 units, which shows that the Windows segment
    // limit counts UTF-16 units, not bytes or code points.
    const std::string twoUnits = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
    std::string longestBmp;
    std::string longestPairs;
    // After 127 rounds, longestBmp holds 127 units in 254 bytes and longestPairs holds 254 units
    // in 508 bytes.
    for (int i = 0; i < 127; ++i) {
        longestBmp += "\xC3\xA9";  // U+00E9: one unit, two bytes
        longestPairs += twoUnits;
    }
    // 127 + 128 gives exactly 255 units in 382 bytes, the largest segment that is taken; one more
    // "x" gives 256 units and LongSegment. Likewise, longestPairs + "x" is 255 units and passes,
    // while longestPairs + twoUnits is 256 and fails.
    longestBmp += std::string(128, 'x');
    // Device names match case-insensitively on the part before the first dot, after trailing
    // spaces ("nul .txt"), and in any segment ("Aux.tar.gz/file"). COM and LPT need a single digit
    // 0–9 or a superscript one to three. COM10 and CONSOLE are not devices.
    const CWindowsNameCase cases[] = {
        {"plain/Name.txt", kNone, kNone},
        {"CON", EEntryFault::DeviceName, kNone},
        {"dir/con.txt", EEntryFault::DeviceName, kNone},
        {"Aux.tar.gz/file", EEntryFault::DeviceName, kNone},
        {"nul .txt", EEntryFault::DeviceName, kNone},
        {"PRN", EEntryFault::DeviceName, kNone},
        {"com1", EEntryFault::DeviceName, kNone},
        {"LPT9.log", EEntryFault::DeviceName, kNone},
        {"COM0", EEntryFault::DeviceName, kNone},
        {"com\xC2\xB9.txt", EEntryFault::DeviceName, kNone},  // COM with superscript one
        {"LPT\xC2\xB3", EEntryFault::DeviceName, kNone},
        {"CONIN$", EEntryFault::DeviceName, kNone},
        {"conout$.x", EEntryFault::DeviceName, kNone},
        {"COM10", kNone, kNone},
        {"CONSOLE.txt", kNone, kNone},
        {"xcon", kNone, kNone},
        {"com\xC2\xB4", kNone, kNone},  // an acute accent, no digit
        {"trail.", EEntryFault::TrailingDotOrSpace, kNone},
        {"dir./file", EEntryFault::TrailingDotOrSpace, kNone},
        {"space /file", EEntryFault::TrailingDotOrSpace, kNone},
        {"dir/...", EEntryFault::TrailingDotOrSpace, kNone},
        {".hidden", kNone, kNone},
        {"f.txt:ads", EEntryFault::Colon, kNone},
        {"dir/a:b/c", EEntryFault::Colon, kNone},
        {"1:b.txt", EEntryFault::Colon, kNone},
        {"C:evil.txt", EEntryFault::RootedName, EEntryFault::DrivePrefix},
        {"C:/evil.txt", EEntryFault::RootedName, EEntryFault::DrivePrefix},
        {"/abs.txt", EEntryFault::RootedName, EEntryFault::AbsoluteName},
        {"\\abs.txt", EEntryFault::RootedName, EEntryFault::Backslash},
        {"a<b", EEntryFault::ReservedCharacter, kNone},
        {"a>b", EEntryFault::ReservedCharacter, kNone},
        {"a\"b", EEntryFault::ReservedCharacter, kNone},
        {"a|b", EEntryFault::ReservedCharacter, kNone},
        {"dir/what?", EEntryFault::ReservedCharacter, kNone},
        {"all*", EEntryFault::ReservedCharacter, kNone},
        {"tab\there", EEntryFault::ControlCharacter, kNone},
        {"x\x1f", EEntryFault::ControlCharacter, kNone},
        {"del\x7f", kNone, kNone},
        {std::string(255, 'n'), kNone, kNone},
        {"dir/" + std::string(256, 'n'), EEntryFault::LongSegment, kNone},
        {longestBmp, kNone, kNone},  // 255 characters in 382 bytes
        {longestBmp + "x", EEntryFault::LongSegment, kNone},
        {longestPairs + "x", kNone, kNone},  // 254 units and one

        {longestPairs + twoUnits, EEntryFault::LongSegment, kNone},
        // The portable refusals come first.
        {"../CON", EEntryFault::DotDotSegment, EEntryFault::DotDotSegment},
        {"C:", EEntryFault::NoName, EEntryFault::NoName},
    };
    for (const CWindowsNameCase& c : cases) {
        EXPECT_EQ(CheckEntryName(c.m_name, false, ETargetNames::Windows), c.m_windows) << "'" << c.m_name << "'";
        EXPECT_EQ(CheckEntryName(c.m_name, false, ETargetNames::Posix), c.m_posix) << "'" << c.m_name << "'";
        // Every Windows-only fault must be one that stops the extraction, so none of them is taken
        // under a changed name.
        EXPECT_TRUE(c.m_windows == kNone || IsRefusedByExtraction(c.m_windows)) << "'" << c.m_name << "'";
    }
}

// Only the name, the directory flag, the size and the method are set; the default method 8 is the
// zip Deflate method.
CZipEntryInfo Entry(std::string name, bool directory, std::uint64_t size = 0, std::uint16_t method = 8) {
    CZipEntryInfo info;
    info.m_strName = std::move(name);
    info.m_bDirectory = directory;
    info.m_nUncompressedSize = size;
    info.m_nMethod = method;
    return info;
}

// CheckEntry adds entry-level faults on top of the name checks: data in a directory entry, an
// unsupported method, encryption, and the reader's backslash flag.
TEST(EntryRulesTest, EntriesAreCheckedForDataMethodAndEncryption) {
    CZipEntryInfo encrypted = Entry("a.txt", false, 5);
    encrypted.m_bEncrypted = true;
    // The name itself holds no backslash, so the Backslash fault in this row comes from
    // m_bBackslashInName alone.
    CZipEntryInfo backslash = Entry("dir/a.txt", false, 5);
    backslash.m_bBackslashInName = true;
    // The last two rows show the order. "../a.bz2" is refused for its name before its method 12 is
    // looked at. "x:a.bz2" has only a DrivePrefix, which is not refused, so UnsupportedMethod
    // wins.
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
        EXPECT_EQ(CheckEntry(info, ETargetNames::Posix), expected) << info.m_strName;
    }
}

// Targets are resolved from the link's own folder. "bin/link" → "../docs/readme" ends at
// docs/readme, inside the tree. "sub/link" → "../../x" climbs one level above the root.
TEST(EntryRulesTest, LinkTargetsMustStayInsideAndHoldNoNul) {
    EXPECT_EQ(CheckLinkTarget("bin/link", "../docs/readme"), EEntryFault::None);
    EXPECT_EQ(CheckLinkTarget("link", "/etc/passwd"), EEntryFault::UnsafeLinkTarget);
    EXPECT_EQ(CheckLinkTarget("sub/link", "../../x"), EEntryFault::UnsafeLinkTarget);
    // Cut at the NUL, this target would read as "x/..", so any NUL in a target is refused.
    EXPECT_EQ(CheckLinkTarget("link", "x/..\0/y"sv), EEntryFault::UnsafeLinkTarget);
}

// AddSaturating clamps at the largest value instead of wrapping. (kMax − 2^20) + (2^20 + 5) would
// wrap to 4, but must give kMax.
TEST(EntryRulesTest, SizesAddWithoutWrapping) {
    // All 64 bits set: the largest std::uint64_t.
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
