/*
 * Tests CProjectReader on text held in a CMemoryFile. Value cases attach a text, look up one key
 * with GetString, and expect either its value or an untouched target. Number cases wrap a value as
 * "N=..." and read it with both GetInt64 and GetInt, which convert the way scanf's %i does. Other
 * tests check that missing keys leave every target unchanged, that lookups keep what the reader
 * found at its first lookup after the file is re-attached, and how the static ReadLogicalLine
 * moves its cursor.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CaseName.h"
#include "ProjectReader.h"

namespace {
// Views the string's bytes without copying, so the string must outlive the file that is attached
// to them.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct CValueCase {
    const char* m_pszName;
    std::string m_strText;
    const char* m_pszKey;
    std::optional<std::string> m_expected;  // nullopt: the key must be missing
};

class ProjectReaderValue : public testing::TestWithParam<CValueCase> {};

TEST_P(ProjectReaderValue, ReadsTheValueOfTheKey) {
    const CValueCase& c = GetParam();
    CMemoryFile file;
    file.Attach(Bytes(c.m_strText));
    CProjectReader reader(file);
    // The sentinel shows whether GetString wrote anything when the key is missing.
    std::string value = "untouched";
    const bool found = reader.GetString(c.m_pszKey, value);
    ASSERT_EQ(found, c.m_expected.has_value());
    EXPECT_EQ(value, c.m_expected.value_or("untouched"));
}

using namespace std::string_literals;

// Key and value are trimmed of spaces and tabs and split at the first '='. Lines starting with
// '=', a digit, '#', ';' or '[' are skipped, keys are case-sensitive, and the later of two equal
// keys wins. A trailing backslash joins the next line with "\n", drops one leading tab and a CR
// after the backslash, and keeps a CR before it. For example, "A=x\\\r\ny" gives "x\ny". Reading
// stops at the first NUL.
const CValueCase kValueCases[] = {
    {"LineFeed", "WndTitle=Demo\nTargetDir=/x\n", "TargetDir", "/x"},
    {"CarriageReturnLineFeed", "WndTitle=Demo\r\nTargetDir=/x\r\n", "WndTitle", "Demo"},
    {"LastLineWithoutBreak", "A=1\nB=2", "B", "2"},
    {"IndentedBySpacesAndTabs", "\n\n  \t WndTitle = Demo \t\n", "WndTitle", "Demo"},
    {"KeyWithInnerSpaces", "Key Name = v\n", "Key Name", "v"},
    {"ValueWithEquals", "A = b=c\n", "A", "b=c"},
    {"EmptyValue", "WndTitle=\n", "WndTitle", ""},
    {"LineStartingWithEqualsIgnored", "=WndTitle=x\n", "WndTitle", std::nullopt},
    {"LineStartingWithDigitIgnored", "1WndTitle=x\n", "1WndTitle", std::nullopt},
    {"CommentIgnored", "#WndTitle=x\n;WndTitle=y\n[WndTitle]=z\n", "WndTitle", std::nullopt},
    {"LineWithoutEqualsIgnored", "WndTitle x\n", "WndTitle x", std::nullopt},
    {"KeysAreCaseSensitive", "targetdir=/x\n", "TargetDir", std::nullopt},
    {"RepeatedKeyTakesLaterValue", "A=1\nA=2\n", "A", "2"},
    {"ContinuationSwallowsNextLine", "TargetDir=C:\\Dir\\\nTargetDirForced=1\n", "TargetDir",
     "C:\\Dir\nTargetDirForced=1"},
    {"ContinuedLineIsNoEntry", "TargetDir=C:\\Dir\\\nTargetDirForced=1\n", "TargetDirForced", std::nullopt},
    {"ContinuationDropsOneLeadingTab", "AutoRunTitle=Browse \\\n\tFiles\n", "AutoRunTitle", "Browse \nFiles"},
    {"ContinuationKeepsOtherIndentation", "A=a\\\n\t\t b\n", "A", "a\n\t b"},
    {"ContinuationWithCarriageReturnLineFeed", "A=x\\\r\ny\r\nB=2\r\n", "A", "x\ny"},
    {"CarriageReturnBeforeBackslashStays", "A=a\r\\\n\tb\n", "A", "a\r\nb"},
    {"SeveralContinuations", "A=1\\\n2\\\n3\nB=4\n", "A", "1\n2\n3"},
    {"LineAfterContinuationsIsRead", "A=1\\\n2\\\n3\nB=4\n", "B", "4"},
    {"ContinuationAtEndOfText", "A=x\\\n", "A", "x"},
    {"TextEndsAtNul", "A=12\0B=2\n"s, "A", "12"},
    {"NothingAfterNulIsRead", "A=12\0B=2\n"s, "B", std::nullopt},
    {"OtherKeysAreParsedToo", "InstallerMode=1\nSingleZipPath=C:\\a.zip\n", "SingleZipPath", "C:\\a.zip"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectReaderValue, testing::ValuesIn(kValueCases),
                         CCaseName());

struct CNumberCase {
    const char* m_pszName;
    const char* m_pszValue;
    // Each field is nullopt when the value has no digits to read, so the lookup reports the key as
    // missing.
    std::optional<std::int64_t> m_expected64;
    std::optional<std::int32_t> m_expected32;
};

class ProjectReaderNumber : public testing::TestWithParam<CNumberCase> {};

TEST_P(ProjectReaderNumber, ConvertsLikeScanfPercentI) {
    const CNumberCase& c = GetParam();
    const std::string text = std::string("N=") + c.m_pszValue + "\n";
    CMemoryFile file;
    file.Attach(Bytes(text));
    CProjectReader reader(file);

    // The sentinel -77 shows whether a failed lookup left the target unchanged.
    std::int64_t wide = -77;
    ASSERT_EQ(reader.GetInt64("N", wide), c.m_expected64.has_value());
    EXPECT_EQ(wide, c.m_expected64.value_or(-77));

    std::int32_t narrow = -77;
    ASSERT_EQ(reader.GetInt("N", narrow), c.m_expected32.has_value());
    EXPECT_EQ(narrow, c.m_expected32.value_or(-77));
}

// The prefix picks the base: "0x" means hex, a leading 0 means octal, so "08" reads as 0. Reading
// stops at the first character not valid in that base. GetInt keeps the low 32 bits: 4294967298 is
// 2^32 + 2, so it gives 2, and INT64_MAX has all 32 low bits set, so it gives -1.
const CNumberCase kNumberCases[] = {
    {"Decimal", "12", 12, 12},
    {"Hexadecimal", "0x10", 16, 16},
    {"HexadecimalUpperCase", "0XfF", 255, 255},
    {"Octal", "010", 8, 8},
    {"OctalStopsAtEight", "08", 0, 0},
    {"Zero", "0", 0, 0},
    {"ZeroXWithoutHexDigitIsZero", "0xg", 0, 0},
    {"Negative", "-5", -5, -5},
    {"Plus", "+7", 7, 7},
    {"NegativeHexadecimal", "-0x10", -16, -16},
    {"StopsAtUnit", "12 MB", 12, 12},
    {"StopsAtLetter", "12abc", 12, 12},
    {"StopsAtDecimalPoint", "1.5", 1, 1},
    {"UnitAlone", "MB", std::nullopt, std::nullopt},
    {"SignAlone", "-", std::nullopt, std::nullopt},
    {"Empty", "", std::nullopt, std::nullopt},
    {"LargerThan32Bits", "4294967298", 4294967298, 2},
    {"Largest64Bit", "0x7fffffffffffffff", INT64_MAX, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectReaderNumber, testing::ValuesIn(kNumberCases),
                         CCaseName());

// A missing key makes all three getters return false without touching their targets.
TEST(ProjectReader, MissingKeyLeavesEveryTargetUnchanged) {
    const std::string text = "A=1\n";
    CMemoryFile file;
    file.Attach(Bytes(text));
    CProjectReader reader(file);
    std::string s = "keep";
    std::int32_t n = 5;
    std::int64_t n64 = 6;
    EXPECT_FALSE(reader.GetString("B", s));
    EXPECT_FALSE(reader.GetInt("B", n));
    EXPECT_FALSE(reader.GetInt64("B", n64));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(n, 5);
    EXPECT_EQ(n64, 6);
}

TEST(ProjectReader, ParsesOnlyOnce) {
    const std::string first = "A=1\n";
    const std::string second = "A=2\n";
    CMemoryFile file;
    file.Attach(Bytes(first));
    CProjectReader reader(file);
    std::string value;
    ASSERT_TRUE(reader.GetString("A", value));
    // Re-attaching different text does not change the answer; the reader keeps what it found at
    // its first lookup.
    file.Attach(Bytes(second));
    ASSERT_TRUE(reader.GetString("A", value));
    EXPECT_EQ(value, "1");
}

TEST(ProjectReader, ReadLogicalLineStopsAtLineEndAndAtEndOfText) {
    // Leading blanks are skipped, the space before the backslash stays, and the tab after the
    // continuation is dropped.
    const char* text = "  first\r\n\t second \\\n\tpart\n \n";
    const char* cursor = text;
    std::string line;
    ASSERT_TRUE(CProjectReader::ReadLogicalLine(line, cursor));
    EXPECT_EQ(line, "first");
    // The cursor stops on the line end itself; the next call moves past it.
    EXPECT_EQ(*cursor, '\r');
    ASSERT_TRUE(CProjectReader::ReadLogicalLine(line, cursor));
    EXPECT_EQ(line, "second \npart");
    // Only a blank line remains, so there is no further logical line.
    EXPECT_FALSE(CProjectReader::ReadLogicalLine(line, cursor));
}
}  // namespace
