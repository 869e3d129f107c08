#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "ui/console/LineReader.h"

namespace {

// Every line the reader gives for this input, up to the end.
std::vector<std::string> LinesOf(const std::string& strInput) {
    int fds[2] = {-1, -1};
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], strInput.data(), strInput.size()), static_cast<ssize_t>(strInput.size()));
    close(fds[1]);
    std::vector<std::string> lines;
    {
        CLineReader reader(fds[0]);
        std::string strLine;
        while (reader.ReadLine(strLine) == ELineResult::Line) {
            lines.push_back(strLine);
        }
        EXPECT_TRUE(reader.IsEnded());
        // The end stays the end.
        EXPECT_EQ(reader.ReadLine(strLine), ELineResult::Ended);
    }
    close(fds[0]);
    return lines;
}

TEST(LineReaderTest, SplitsAtLineEndsDroppingCarriageReturnsAndKeepsALastLineWithoutEnd) {
    EXPECT_EQ(LinesOf("one\r\n\ntwo\nlast"), (std::vector<std::string>{"one", "", "two", "last"}));
    EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
    // Blanks are part of an answer; a CR inside a line stays.
    EXPECT_EQ(LinesOf(" a b \nx\ry\n"), (std::vector<std::string>{" a b ", "x\ry"}));
}

TEST(LineReaderTest, ReadsLinesLongerThanOneChunk) {
    const std::string strLong(10000, 'x');
    EXPECT_EQ(LinesOf(strLong + "\nshort\n"), (std::vector<std::string>{strLong, "short"}));
}

} // namespace
