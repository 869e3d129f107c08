/*
 * Tests CStringHashSet, a set of distinct byte strings: Insert reports whether the text was new,
 * Contains tests membership and Size counts entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "StringHashSet.h"

using namespace std::string_literals;

TEST(StringHashSet, InsertsEachTextOnceAndFindsIt) {
    CStringHashSet set;
    EXPECT_FALSE(set.Contains("a"));
    // Texts that differ only after an embedded NUL stay distinct, so each text is bounded by its
    // length, not by a C-string end.
    for (const std::string& text : {"a"s, ""s, "a\\b"s, "a\0b"s, "a\0c"s}) {
        EXPECT_TRUE(set.Insert(text)) << text;
        EXPECT_FALSE(set.Insert(text)) << text;
        EXPECT_TRUE(set.Contains(text)) << text;
    }
    EXPECT_EQ(set.Size(), 5U);
    EXPECT_FALSE(set.Contains("a\0"s)) << "a prefix with a NUL is another text";
    EXPECT_FALSE(set.Contains("b"));
}

// 5000 inserts make the table grow, and no text may be lost.
TEST(StringHashSet, KeepsEveryTextWhileTheTableGrows) {
    CStringHashSet set;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(set.Insert("folder\\" + std::to_string(i)));
    }
    EXPECT_EQ(set.Size(), 5000U);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(set.Contains("folder\\" + std::to_string(i))) << i;
        ASSERT_FALSE(set.Contains("folder/" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(set.Insert("folder\\4999"));
}
