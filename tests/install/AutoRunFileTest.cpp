/*
 * Table checks of CombineAutoRunPath: the file follows the directory after one slash, backslashes
 * become slashes, an absolute file replaces the directory, and a kMaxPath-long name gives the
 * empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "Paths.h"
#include "install/AutoRunFile.h"

namespace {

TEST(AutoRunPath, JoinsTheFileToTheTargetDirectory) {
    EXPECT_EQ(CombineAutoRunPath("/opt/Demo", "bin/start.sh"), "/opt/Demo/bin/start.sh");
    EXPECT_EQ(CombineAutoRunPath("/", "start.sh"), "/start.sh");
    EXPECT_EQ(CombineAutoRunPath("/opt/Demo", "bin\\start.sh"), "/opt/Demo/bin/start.sh");
    EXPECT_EQ(CombineAutoRunPath("/opt/Demo", "/usr/share/doc"), "/usr/share/doc");
    EXPECT_EQ(CombineAutoRunPath("/opt/Demo", std::string(kMaxPath, 'x')), "");
}

} // namespace
