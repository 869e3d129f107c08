#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FakePlatform.h"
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
}  // namespace
