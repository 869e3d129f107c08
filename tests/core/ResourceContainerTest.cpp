/*
 * Checks the resource container format end to end. A fixture appends four named blocks after stub
 * bytes with AppendResourceContainer, and CResourceContainer parses the bytes back from a span,
 * giving validity, block count, stub size and each block by exact name. Other tests cut, damage or
 * patch copies of that image. Each copy must then yield either no blocks, with the whole input
 * counted as stub, or only blocks that lie inside the input. Writer tests cover name rules and
 * appending to a file, and a last test covers CMemoryResourceSource.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "ResourceContainer.h"
#include "ResourceSource.h"

namespace {
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;
namespace Format = ResourceContainerFormat;

Bytes ToBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ToString(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Writes value little-endian, lowest byte first, into the eight bytes starting at `at`; for
// example 0x0102 puts 0x02 at `at` and 0x01 at `at`+1. operator[] is unchecked, so at+8 must not
// pass the image size.
void PutU64(Bytes& image, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) {
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Four-byte counterpart of PutU64, with the same byte order and bounds rule.
void PutU32(Bytes& image, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A stub followed by a container of four blocks, one of them empty.
class ResourceContainerTest : public testing::Test {
public:
    // The image is rebuilt for each test; PWDTEST gets no bytes, so it still takes a directory
    // entry but reads back as empty.
    ResourceContainerTest() {
        m_image = m_stub;
        const CResourceBlock blocks[] = {
            {"PROJECT", m_project}, {"LICENSE", m_license}, {"PWDTEST", {}}, {"ARCHIVE", m_archive}};
        AppendResourceContainer(m_image, blocks);
    }

    // Offsets of the footer fields and of directory entry i in the image.
    [[nodiscard]] std::size_t Footer() const { return m_image.size() - Format::kFooterSize; }
    // The four directory entries sit back to back directly before the footer, entry i holding the
    // i-th block given to the constructor, so Entry(3), for ARCHIVE, ends where the footer begins;
    // the 4 must match the block count built above.
    [[nodiscard]] std::size_t Entry(std::size_t i) const {
        return Footer() - (4 - i) * Format::kEntrySize;
    }
    [[nodiscard]] std::size_t ContainerSize() const { return m_image.size() - m_stub.size(); }
    // Offsets stored in the footer and in entries count from the start of the container, not of
    // the file, hence the stub size is subtracted.
    [[nodiscard]] std::size_t DirectoryOffset() const { return Entry(0) - m_stub.size(); }

    const Bytes m_stub = ToBytes("\x7f" "ELF stub code");
    const Bytes m_project = ToBytes("WndTitle=Demo\n");
    const Bytes m_license = ToBytes("licence\0"s);
    const Bytes m_archive = Bytes(1000, 0xA5);
    Bytes m_image;
};

TEST_F(ResourceContainerTest, RoundTripGivesEveryBlockBack) {
    const CResourceContainer container(m_image);
    ASSERT_TRUE(container.IsValid());
    EXPECT_EQ(container.GetBlockCount(), 4U);
    EXPECT_EQ(container.GetStubSize(), m_stub.size());
    EXPECT_EQ(ToString(container.Find("PROJECT")), ToString(m_project));
    EXPECT_EQ(ToString(container.Find("LICENSE")), ToString(m_license));
    EXPECT_EQ(ToString(container.Find("ARCHIVE")), ToString(m_archive));
    // An empty block reads the same as an absent one, and names match exactly and
    // case-sensitively.
    EXPECT_TRUE(container.Find("PWDTEST").empty());
    EXPECT_TRUE(container.Find("project").empty());
    EXPECT_TRUE(container.Find("PROJECTX").empty());
}

// Find returns a span pointing into the given bytes, so the image must outlive every span taken
// from it.
TEST_F(ResourceContainerTest, BlocksAreReadInPlace) {
    const CResourceContainer container(m_image);
    const auto archive = container.Find("ARCHIVE");
    EXPECT_GE(archive.data(), m_image.data());
    EXPECT_LE(archive.data() + archive.size(), m_image.data() + m_image.size());
}

TEST_F(ResourceContainerTest, ContainerWithoutStubOrBlocks) {
    // With no stub and no blocks the container alone is still valid and its stub size is zero.
    const CResourceContainer bare(BuildResourceContainer({}));
    EXPECT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.GetStubSize(), 0U);
    EXPECT_TRUE(bare.Find("PROJECT").empty());
}

TEST_F(ResourceContainerTest, BytesWithoutContainerHaveNoBlocks) {
    // When no container is recognised the whole input counts as stub, even for the full image with
    // only its last byte dropped.
    const Bytes samples[] = {{}, ToBytes("short"), m_stub, Bytes(4096, 0), Bytes(m_image.begin(), m_image.end() - 1)};
    for (const Bytes& sample : samples) {
        const CResourceContainer container(sample);
        EXPECT_FALSE(container.IsValid());
        EXPECT_EQ(container.GetStubSize(), sample.size());
        EXPECT_TRUE(container.Find("PROJECT").empty());
    }
}

TEST_F(ResourceContainerTest, TruncatedAtTheEndIsMissing) {
    // The footer is read from the very end, so dropping even one trailing byte must leave nothing
    // readable.
    for (std::size_t cut = 1; cut < m_image.size(); ++cut) {
        const CResourceContainer container(std::span<const std::uint8_t>(m_image).first(m_image.size() - cut));
        ASSERT_FALSE(container.IsValid()) << "cut " << cut;
        ASSERT_TRUE(container.Find("ARCHIVE").empty());
    }
}

TEST_F(ResourceContainerTest, CuttingTheStubKeepsTheContainerButCuttingMoreDoesNot) {
    for (std::size_t cut = 0; cut < m_image.size(); ++cut) {
        const CResourceContainer container(std::span<const std::uint8_t>(m_image).subspan(cut));
        // The footer is found from the end and offsets are container-relative, so removing stub
        // bytes from the front keeps the container; the first cut into the container itself must
        // invalidate it.
        ASSERT_EQ(container.IsValid(), cut <= m_stub.size()) << "cut " << cut;
        if (container.IsValid()) {
            ASSERT_EQ(ToString(container.Find("PROJECT")), ToString(m_project));
        }
    }
}

// One named corruption: m_pszName labels failure messages and m_apply edits a copy of the fixture
// image, using the fixture to find offsets.
struct CDamage {
    const char* m_pszName;
    std::function<void(ResourceContainerTest&, Bytes&)> m_apply;
};

TEST_F(ResourceContainerTest, CorruptOrHostileContainersHaveNoBlocks) {
    const auto footer = [](ResourceContainerTest& t) { return t.Footer(); };
    // Field positions as written here: magic at footer+0, version at +8, block count at +12,
    // directory offset at +16, container size at +24; an entry has a 16-byte name field, its
    // offset at +16 and size at +24. ARCHIVE holds 1000 bytes, so size 1001 runs one byte into the
    // directory, and offset 3 makes it overlap earlier blocks.
    const CDamage damages[] = {
        {"magic", [&](auto& t, Bytes& b) { b[footer(t)] ^= 1; }},
        {"version", [&](auto& t, Bytes& b) { PutU32(b, footer(t) + 8, 2); }},
        {"count one more", [&](auto& t, Bytes& b) { PutU32(b, footer(t) + 12, 5); }},
        {"count one less", [&](auto& t, Bytes& b) { PutU32(b, footer(t) + 12, 3); }},
        {"count huge", [&](auto& t, Bytes& b) { PutU32(b, footer(t) + 12, 0xFFFFFFFF); }},
        {"directory offset moved", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 16, t.DirectoryOffset() - 1); }},
        {"directory offset huge", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 16, UINT64_MAX); }},
        {"container larger than file", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 24, b.size() + 1); }},
        {"container size huge", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 24, UINT64_MAX); }},
        {"container smaller than footer", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 24, 31); }},
        {"container one byte smaller", [&](auto& t, Bytes& b) { PutU64(b, footer(t) + 24, t.ContainerSize() - 1); }},
        {"offset past directory", [&](auto& t, Bytes& b) { PutU64(b, t.Entry(3) + 16, t.DirectoryOffset() + 1); }},
        {"size past directory", [&](auto& t, Bytes& b) { PutU64(b, t.Entry(3) + 24, 1001); }},
        {"offset plus size overflows", [&](auto& t, Bytes& b) {
             PutU64(b, t.Entry(0) + 16, 2);
             PutU64(b, t.Entry(0) + 24, UINT64_MAX);
         }},
        {"offset huge", [&](auto& t, Bytes& b) { PutU64(b, t.Entry(1) + 16, UINT64_MAX); }},
        {"overlapping blocks", [&](auto& t, Bytes& b) { PutU64(b, t.Entry(3) + 16, 3); }},
        {"duplicate name", [&](auto& t, Bytes& b) { std::copy_n(b.begin() + static_cast<long>(t.Entry(0)), 16, b.begin() + static_cast<long>(t.Entry(1))); }},
        {"name without terminator", [&](auto& t, Bytes& b) { std::fill_n(b.begin() + static_cast<long>(t.Entry(0)), 16, 'P'); }},
        {"empty name", [&](auto& t, Bytes& b) { b[t.Entry(2)] = 0; }},
        {"bytes after name terminator", [&](auto& t, Bytes& b) { b[t.Entry(2) + 15] = 'x'; }},
    };
    // Each damage is applied to a fresh copy, and any single bad field must reject the whole
    // container: no block survives and the entire image counts as stub.
    for (const CDamage& damage : damages) {
        Bytes image = m_image;
        damage.m_apply(*this, image);
        const CResourceContainer container(image);
        EXPECT_FALSE(container.IsValid()) << damage.m_pszName;
        EXPECT_EQ(container.GetBlockCount(), 0U) << damage.m_pszName;
        EXPECT_TRUE(container.Find("PROJECT").empty()) << damage.m_pszName;
        EXPECT_EQ(container.GetStubSize(), image.size()) << damage.m_pszName;
    }
}

TEST_F(ResourceContainerTest, AnySingleByteChangeStaysInsideTheImage) {
    // Only bytes after the stub change; adding 0x41 wraps modulo 256 and never leaves a byte as it
    // was. Some changes, such as inside block data, still parse, so the test asks only that any
    // block found lies within the image.
    for (std::size_t at = m_stub.size(); at < m_image.size(); ++at) {
        Bytes image = m_image;
        image[at] = static_cast<std::uint8_t>(image[at] + 0x41);
        const CResourceContainer container(image);
        for (const char* name : {"PROJECT", "LICENSE", "PWDTEST", "ARCHIVE"}) {
            const auto block = container.Find(name);
            if (!block.empty()) {
                ASSERT_GE(block.data(), image.data()) << at;
                ASSERT_LE(block.data() + block.size(), image.data() + image.size()) << at;
            }
        }
    }
}

TEST(ResourceContainerWriter, RejectsNamesTheReaderCannotHold) {
    const Bytes data = ToBytes("x");
    // A name must be 1 to 15 bytes, hold no inner NUL and be unique, so it fits a 16-byte field
    // with its terminator; each list here must throw CLogicError, while 15 characters round-trip.
    const std::vector<std::vector<CResourceBlock>> bad = {
        {{"", data}},
        {{"SIXTEEN_CHARS_XX", data}},
        {{"NUL\0INSIDE"s, data}},
        {{"TWICE", data}, {"TWICE", data}},
    };
    for (const auto& blocks : bad) {
        EXPECT_THROW((void)BuildResourceContainer(blocks), CLogicError);
    }
    const CResourceBlock longest[] = {{"FIFTEEN_CHARS_X", data}};
    EXPECT_EQ(ToString(CResourceContainer(BuildResourceContainer(longest)).Find("FIFTEEN_CHARS_X")), "x");
}

TEST(ResourceContainerWriter, AppendsToAFile) {
    CTempDirectory directory;
    const std::string path = directory / "stub";
    std::ofstream(path, std::ios::binary) << "stub bytes";
    const Bytes project = ToBytes("A=1\n");
    const CResourceBlock blocks[] = {{"PROJECT", project}};
    ASSERT_TRUE(AppendResourceContainerToFile(path, blocks));

    std::ifstream file(path, std::ios::binary);
    const Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const CResourceContainer container(image);
    // "stub bytes" is 10 bytes long, so the stub size reads back as 10.
    EXPECT_EQ(container.GetStubSize(), 10U);
    EXPECT_EQ(ToString(container.Find("PROJECT")), "A=1\n");
    // Appending into a missing folder returns false instead of throwing.
    EXPECT_FALSE(AppendResourceContainerToFile(directory / "missing/stub", blocks));
}

TEST(MemoryResourceSource, EmptyAndRemovedBlocksAreMissing) {
    CMemoryResourceSource source;
    source.Set("PROJECT", "A=1");
    // Setting an empty value leaves the block reading as missing, like an empty block in a
    // container.
    source.Set("LICENSE", "");
    source.Set("ARCHIVE", "zip");
    source.Remove("ARCHIVE");
    EXPECT_EQ(ToString(source.Find("PROJECT")), "A=1");
    EXPECT_TRUE(source.Find("LICENSE").empty());
    EXPECT_TRUE(source.Find("ARCHIVE").empty());
}
}  // namespace
