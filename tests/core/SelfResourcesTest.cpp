#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "ProgramFilePosix.h"
#include "ResourceContainer.h"

// The path of the probe program, given by the build.
#ifndef SFX_RESOURCE_PROBE
#error "SFX_RESOURCE_PROBE must name the resource probe executable"
#endif

namespace {
std::string RunAndCapture(const std::string& program) {
    std::string output;
    FILE* pipe = ::popen(program.c_str(), "r");
    if (pipe == nullptr) {
        return "cannot run";
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

TEST(SelfResources, StubWithoutContainerHasNoBlocks) {
    EXPECT_EQ(RunAndCapture(SFX_RESOURCE_PROBE),
              "PROJECT missing\nLICENSE missing\nPWDTEST missing\nARCHIVE missing\n");
}

TEST(SelfResources, StubFindsTheBlocksAppendedToItsOwnFile) {
    CTempDirectory directory;
    const std::string stub = directory / "stub";
    std::filesystem::copy_file(SFX_RESOURCE_PROBE, stub);
    const std::uint8_t project[] = {'A', '=', '1'};
    const std::uint8_t license[] = {'L', 0};
    const CResourceBlock blocks[] = {{"PROJECT", project}, {"LICENSE", license}, {"PWDTEST", {}}};
    ASSERT_TRUE(AppendResourceContainerToFile(stub, blocks));
    ::chmod(stub.c_str(), 0700);
    EXPECT_EQ(RunAndCapture(stub), "PROJECT 3 413d31\nLICENSE 2 4c00\nPWDTEST missing\nARCHIVE missing\n");
}
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Without /proc the program looks for itself at the path it was started
// by, which may name another file by then: only a file that holds the code
// this process runs counts as the program.
TEST(SelfResources, OnlyTheRunningCodeCountsAsTheProgramsOwnFile) {
    const std::vector<std::uint8_t> own = ReadBytes("/proc/self/exe");
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(IsImageOfThisProgram(own));

    std::vector<std::uint8_t> archive = own;  // the same build with blocks appended
    archive.insert(archive.end(), 1000, 'A');
    EXPECT_TRUE(IsImageOfThisProgram(archive));

    EXPECT_FALSE(IsImageOfThisProgram(ReadBytes(SFX_RESOURCE_PROBE)));  // another program
    EXPECT_FALSE(IsImageOfThisProgram(std::span(own).first(4096)));  // cut short
    std::vector<std::uint8_t> changed = own;  // a byte of the code patched
    const std::string name = "OnlyTheRunningCodeCountsAsTheProgramsOwnFile";
    const auto at = std::search(changed.begin(), changed.end(), name.begin(), name.end());
    ASSERT_NE(at, changed.end());
    *at = 'X';
    EXPECT_FALSE(IsImageOfThisProgram(changed));
    EXPECT_FALSE(IsImageOfThisProgram({}));
}
}  // namespace
