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

} // namespace
