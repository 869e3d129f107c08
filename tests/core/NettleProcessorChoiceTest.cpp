// posix/NettleProcessorChoice.cpp gives nettle's SHA-256 compression in its
// fat object's place and picks the version with the SHA instructions where
// the processor has them. Where it lacks them, the plain x86-64 version runs
// with the same arguments: both must leave the same state after the same
// blocks (round constants of any value, since each version reads them from
// the caller). Built only where the stub links that file (a fat x86-64
// nettle).
#include <cpuid.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

extern "C" {
void _nettle_sha256_compress(std::uint32_t* state, const std::uint8_t* input, const std::uint32_t* k);
void _nettle_sha256_compress_x86_64(std::uint32_t* state, const std::uint8_t* input, const std::uint32_t* k);
}

namespace {

bool ProcessorHasShaInstructions() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_SHA) != 0;
}

TEST(NettleProcessorChoice, BothSha256CompressionsLeaveTheSameState) {
    if (!ProcessorHasShaInstructions()) {
        GTEST_SKIP() << "the processor has no SHA instructions: only the plain version runs here";
    }
    std::array<std::uint32_t, 64> k{};
    std::array<std::uint8_t, 64 * 3> blocks{};
    for (std::size_t i = 0; i < k.size(); ++i) {
        k[i] = static_cast<std::uint32_t>(0x9e3779b9U * (i + 1));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    std::array<std::uint32_t, 8> picked = {1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint32_t, 8> plain = picked;
    for (std::size_t at = 0; at < blocks.size(); at += 64) {
        _nettle_sha256_compress(picked.data(), blocks.data() + at, k.data());
        _nettle_sha256_compress_x86_64(plain.data(), blocks.data() + at, k.data());
        EXPECT_EQ(picked, plain) << "after the block at " << at;
    }
    EXPECT_NE(picked, (std::array<std::uint32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
