#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/console/ConsoleText.h"

namespace {

struct CLetterCase {
    std::vector<std::string> m_texts;
    std::string m_strReserved;
    std::string m_strLetters;
};

void PrintTo(const CLetterCase& c, std::ostream* pOut) {
    *pOut << ::testing::PrintToString(c.m_texts) << " reserved " << ::testing::PrintToString(c.m_strReserved);
}

class AnswerLettersTest : public ::testing::TestWithParam<CLetterCase> {};

TEST_P(AnswerLettersTest, AreUniqueAndFollowMnemonicsThenWordInitials) {
    const CLetterCase& c = GetParam();
    const std::vector<char> letters = AssignAnswerLetters(c.m_texts, c.m_strReserved);
    EXPECT_EQ(std::string(letters.begin(), letters.end()), c.m_strLetters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerLettersTest,
    ::testing::Values(
        // The overwrite prompt has no mnemonics.
        CLetterCase{{"Yes", "Yes to All", "Skip", "Skip All", "Cancel"}, "", "yaskc"},
        CLetterCase{{"Bro&wse...", "&Restart!"}, "bnfc", "wr"},
        // A mnemonic that the wizard's letters hold falls back to an initial.
        CLetterCase{{"&Back up", "&Next"}, "bnfc", "ue"},
        CLetterCase{{"OK"}, "", "o"},
        CLetterCase{{"&Yes", "&No"}, "", "yn"},
        CLetterCase{{"&Abort", "&Retry", "&Ignore"}, "", "ari"},
        // Nothing free: no letter.
        CLetterCase{{"ab", "ba", "b"}, "", std::string("ab\0", 3)}));

TEST(ConsoleTextTest, StripMnemonicKeepsDoubledAmpersands) {
    EXPECT_EQ(StripMnemonic("Bro&wse..."), "Browse...");
    EXPECT_EQ(StripMnemonic("Fish && &Chips"), "Fish & Chips");
    EXPECT_EQ(StripMnemonic("Trailing&"), "Trailing&");
}

TEST(ConsoleTextTest, WrapTextBreaksAtBlanksAndLineEnds) {
    EXPECT_EQ(WrapText("one two three\r\nfour", 8), (std::vector<std::string>{"one two", "three", "four"}));
    // A word longer than the width stays whole.
    EXPECT_EQ(WrapText("abcdefghij k", 4), (std::vector<std::string>{"abcdefghij", "k"}));
    EXPECT_EQ(WrapText("", 10), (std::vector<std::string>{""}));
}

TEST(ConsoleTextTest, ProgressBarShowsThePositionWithinItsRange) {
    EXPECT_EQ(FormatProgressBar(0, 4, 1, 8), "[##......]  25%");
    EXPECT_EQ(FormatProgressBar(0, 4, 4, 8), "[########] 100%");
    // An empty range and a position outside the range stay within the bar.
    EXPECT_EQ(FormatProgressBar(0, 0, 0, 4), "[....]   0%");
    EXPECT_EQ(FormatProgressBar(0, 10, 99, 4), "[####] 100%");
}

TEST(ConsoleTextTest, ShortenInMiddleKeepsBothEnds) {
    EXPECT_EQ(ShortenInMiddle("/very/long/path/file.txt", 13), "/very...e.txt");
    EXPECT_EQ(ShortenInMiddle("short", 13), "short");
}

struct CEscapeCase {
    const char* m_pszName;
    std::string m_strText;
    bool m_bKeepLineEnds;
    std::string m_strShown;
};

class EscapeForTerminalTest : public ::testing::TestWithParam<CEscapeCase> {};

TEST_P(EscapeForTerminalTest, ShowsControlsAsEscapesAndKeepsText) {
    const CEscapeCase& c = GetParam();
    EXPECT_EQ(EscapeForTerminal(c.m_strText, c.m_bKeepLineEnds), c.m_strShown);
    // What is shown once is shown the same again.
    EXPECT_EQ(EscapeForTerminal(c.m_strShown, c.m_bKeepLineEnds), c.m_strShown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeForTerminalTest,
    ::testing::Values(
        CEscapeCase{"Plain", "Read me.txt", false, "Read me.txt"},
        CEscapeCase{"ClearScreenAndTitle", "a\x1b[2J\x1b]0;t\x07" "b", false, "a\\x1B[2J\\x1B]0;t\\x07b"},
        CEscapeCase{"NulAndDelete", std::string("x\0y\x7f", 4), false, "x\\x00y\\x7F"},
        CEscapeCase{"C1AsCharacters", "\xc2\x9b""1m\xc2\x85", false, "\\u009B1m\\u0085"},
        CEscapeCase{"BidiControls", "a\xe2\x80\xae" "b\xe2\x81\xa6" "c\xe2\x80\x8f\xd8\x9c", false,
                    "a\\u202Eb\\u2066c\\u200F\\u061C"},
        // A new line inside one name, shaping and mirroring switched, text
        // hidden in an annotation; the joiners that make emoji stay.
        CEscapeCase{"LineSeparatorsAndFormatControls",
                    "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\xe2\x81\xaa" "d\xe2\x81\xaf" "e\xef\xbf\xb9" "f\xef\xbf\xbb"
                    "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb",
                    false,
                    "a\\u2028b\\u2029c\\u206Ad\\u206Fe\\uFFF9f\\uFFFB"
                    "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
        CEscapeCase{"Utf8Kept", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x93\xa6", false,
                    "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x93\xa6"},
        CEscapeCase{"NotUtf8", "\x9b\xff\xc0\xaf\xed\xa0\x80\xe2\x80", false,
                    "\\x9B\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xE2\\x80"},
        CEscapeCase{"LineEndsKept", "one\r\ntwo\rthree\n", true, "one\ntwo\\x0Dthree\n"},
        CEscapeCase{"LineEndsEscaped", "one\r\ntwo", false, "one\\x0D\\x0Atwo"},
        CEscapeCase{"TabsToColumnsOfEight", "ab\tc\n\td", true, "ab      c\n        d"}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

TEST(ConsoleTextTest, ShortenInMiddleNeverCutsAnEscapeOrACharacter) {
    // Four escapes of four columns: 16 columns into 11 keeps one at each end.
    EXPECT_EQ(ShortenInMiddle("\x1b\x1b\x1b\x1b", 11), "\\x1B...\\x1B");
    // One column short of that: the head has no room for a whole escape.
    EXPECT_EQ(ShortenInMiddle("\x1b\x1b\x1b\x1b", 10), "...\\x1B");
    EXPECT_EQ(ShortenInMiddle("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 5), "\xc3\xa4...\xc3\xa4");
    EXPECT_EQ(ShortenInMiddle("ab\x1b", 6), "ab\\x1B");
    EXPECT_EQ(ShortenInMiddle("ab\x1b", 2), "ab");
}

} // namespace
