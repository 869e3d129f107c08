/*
 * Tests copy_file_data, which copies from the current position of a source CFile to the current
 * position of a destination CFile. The copy is given an expected byte count and returns an outcome
 * and the number of bytes copied. Each parameterised case puts a 4-byte prefix before the data,
 * reads the prefix away and seeks the destination to offset 3. It then checks the outcome, the
 * count and the exact destination bytes, once with the source in the scratch directory and once in
 * /dev/shm. A second test writes into /dev/full so that the write fails, and checks that the
 * failure is reported for the destination with the system's reason.
 */
#include "file_access.hpp"
#include "file_copy.hpp"
#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// One copy scenario: how many data bytes the source holds after its prefix, the count passed as
// expected, and the outcome and copied count that the copy must report.
struct CCopyCase
{
    const char* m_pszLabel;
    std::size_t m_nSourceSize;
    std::uint64_t m_nExpected;
    ECopyOutcome m_outcome;
    std::uint64_t m_nCopied;
};

void PrintTo(const CCopyCase& copyCase, std::ostream* out)
{
    *out << copyCase.m_pszLabel;
}

std::string pattern(std::size_t nSize)
{
    std::string strData(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        strData[i] = static_cast<char>((i * 7919) >> 5);
    return strData;
}

// The same copies within one file system (where the system copies) and from
// another one (memory-backed /dev/shm, where it usually cannot and the bytes
// go through the buffer); both must give the same bytes and outcome.
class FileCopy : public testing::TestWithParam<std::tuple<CCopyCase, bool>>
{
};

TEST_P(FileCopy, CopiesAtMostTheExpectedBytesBehindBothPositions)
{
    const auto& [copy, bOtherFileSystem] = GetParam();
    if (bOtherFileSystem && !fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    CScratchDir dir;
    // The /dev/shm name reuses the unique scratch directory name, so that runs at the same time do
    // not share a source file.
    const fs::path sourcePath = bOtherFileSystem ? fs::path("/dev/shm") / ("flashimg-copy-" + dir.path().filename().string())
                                                 : dir.path() / "source";
    // The "skip" prefix is consumed by the read below, so the copy must start at the source's
    // current position and not at its start.
    const std::string strSource = "skip" + pattern(copy.m_nSourceSize);
    std::FILE* file = std::fopen(sourcePath.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(strSource.data(), 1, strSource.size(), file);
    std::fclose(file);

    CFile source;
    CFile destination;
    ASSERT_TRUE(source.open_regular(sourcePath.c_str()));
    ASSERT_TRUE(destination.open_output((dir.path() / "destination").c_str()));
    // The 4 bytes land in a throwaway string; only the count matters.
    ASSERT_EQ(source.read(std::string(4, ' ').data(), 4), 4);
    // Seeking to 3 means the copied bytes must land at offset 3, so the expected file starts with
    // 3 zero bytes.
    ASSERT_TRUE(destination.seek(3));
    const CCopyResult result = copy_file_data(source, destination, copy.m_nExpected);
    EXPECT_TRUE(destination.close());
    source.close();
    // /dev/shm lies outside the scratch directory, so its file is removed here by hand.
    fs::remove(sourcePath);

    EXPECT_EQ(result.m_outcome, copy.m_outcome);
    EXPECT_EQ(result.m_nCopied, copy.m_nCopied);
    // Nothing written leaves the room before the position unfilled.
    const std::string strGap = copy.m_nCopied > 0 ? std::string(3, '\0') : "";
    // For OneByte the destination must be 3 zero bytes plus the first pattern byte, 4 bytes in
    // all; for LongerByOneByte it holds only the first kChunk of the kChunk + 1 data bytes.
    EXPECT_EQ(dir.read("destination"), strGap + strSource.substr(4, copy.m_nCopied));
}

// The case sizes are built from this value, plus or minus a few bytes.
constexpr std::size_t kChunk = 256 * 1024;

// Combine gives 8 cases × 2 file systems = 16 tests. The name gains "FromOtherFileSystem" for the
// /dev/shm run, e.g. "ShorterFromOtherFileSystem". In Shorter, kChunk + 5 bytes exist against
// 2·kChunk expected, so all kChunk + 5 are copied and the result is Shorter.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopy,
    testing::Combine(
        testing::Values(CCopyCase{"Empty", 0, 0, ECopyOutcome::Copied, 0},
                        CCopyCase{"OneByte", 1, 1, ECopyOutcome::Copied, 1},
                        CCopyCase{"OneChunk", kChunk, kChunk, ECopyOutcome::Copied, kChunk},
                        CCopyCase{"ChunksAndABit", 3 * kChunk + 17, 3 * kChunk + 17, ECopyOutcome::Copied, 3 * kChunk + 17},
                        CCopyCase{"LongerByOneByte", kChunk + 1, kChunk, ECopyOutcome::Longer, kChunk},
                        CCopyCase{"MuchLongerThanExpected", 4 * kChunk, 10, ECopyOutcome::Longer, 10},
                        CCopyCase{"LongerThanAnEmptyExpectation", 5, 0, ECopyOutcome::Longer, 0},
                        CCopyCase{"Shorter", kChunk + 5, 2 * kChunk, ECopyOutcome::Shorter, kChunk + 5}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<CCopyCase, bool>>& param) {
        return std::string(std::get<0>(param.param).m_pszLabel) + (std::get<1>(param.param) ? "FromOtherFileSystem" : "");
    });

// Writes to /dev/full fail with "No space left on device", while the source reads normally.
TEST(FileCopy, WriteFailureIsTheDestinationsAndNamesItsReason)
{
    CScratchDir dir;
    dir.write("source", pattern(1000));
    CFile source;
    CFile full;
    ASSERT_TRUE(source.open_regular((dir.path() / "source").c_str()));
    ASSERT_TRUE(full.open_output("/dev/full"));
    const CCopyResult result = copy_file_data(source, full, 1000);
    // The failure must not be blamed on the reading side.
    EXPECT_NE(result.m_outcome, ECopyOutcome::ReadFailed);
    // Where writes are buffered, the failure shows when the file is closed.
    EXPECT_TRUE(result.m_outcome == ECopyOutcome::WriteFailed || !full.close());
    // The reason is taken from the destination's own error state, whether the write or the close
    // reported it.
    EXPECT_STREQ(file_error_text(full.error()), "No space left on device");
}
} // namespace
