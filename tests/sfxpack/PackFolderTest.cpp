// What sfxpack writes for a folder or a ZIP file, read back with the stub's
// own readers: the blocks, the tree in the payload, the stub in front.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <zlib.h>

#include <numeric>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

class PackFolderTest : public ::testing::Test {
protected:
    // Fills the source with MakeSourceTree, the tree that ExpectedSourceEntries describes, as
    // PayloadListsTheTree checks.
    void SetUp() override {
        MakeSourceTree(m_source);
        WriteFile(m_stub, kStubBytes);
    }

    // Packs with the test stub and expects success.
    CPackedArchive Pack(std::vector<std::string> arguments, const std::string& source = "") {
        // The stub, the output and the source go after the caller's options. An empty source means
        // the fixture's own folder.
        arguments.insert(arguments.end(), {"--stub", m_stub, "-o", m_output, source.empty() ? m_source : source});
        const CRunResult result = RunSfxpack(arguments);
        // A failure is recorded together with standard error, and the archive at m_output is still
        // returned to the caller.
        EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        return CPackedArchive(m_output);
    }

    CScratchFolder m_scratch;
    // These members are declared after m_scratch, so they are initialised after it and can build
    // their paths from it.
    std::string m_source = m_scratch / "source";
    std::string m_stub = m_scratch / "stub";
    std::string m_output = m_scratch / "setup.run";
};

TEST_F(PackFolderTest, StubComesFirstThenTheFourBlocksInOrder) {
    const CPackedArchive archive = Pack({});
    ASSERT_TRUE(archive.Container().IsValid());
    // The first GetStubSize bytes of the output must be the stub, unchanged.
    EXPECT_EQ(AsText(std::span(archive.FileBytes()).first(archive.Container().GetStubSize())), kStubBytes);
    EXPECT_EQ(archive.Container().GetBlockCount(), 4u);  // no PWDTEST without a password
    // Four bytes: the CRC-32 of the payload, as DigestBlockIsTheCrc32OfTheStoredPayload checks.
    EXPECT_EQ(archive.Block("ARCHIVECRC").size(), 4u);
    EXPECT_FALSE(archive.Block("PROJECT").empty());
    EXPECT_TRUE(archive.Block("PWDTEST").empty());
    EXPECT_FALSE(archive.Block("ARCHIVE").empty());
}

TEST_F(PackFolderTest, PayloadListsTheTreeWithModesTimesAndLinkTargets) {
    const CPackedArchive archive = Pack({});
    EXPECT_EQ(ListZip(archive.Block("ARCHIVE")), ExpectedSourceEntries());
}

TEST_F(PackFolderTest, OutputAndTemporaryFilesInsideTheSourceAreLeftOut) {
    m_output = m_source + "/setup.run";
    Pack({});
    // The second run finds the first run's output inside the source. The listing still matches the
    // tree, so the output file is skipped.
    const CPackedArchive again = Pack({});  // now the folder also holds the old output
    EXPECT_EQ(ListZip(again.Block("ARCHIVE")), ExpectedSourceEntries());
}

TEST_F(PackFolderTest, RequiredSpaceIsTheTotalUncompressedSize) {
    const std::vector<CListedEntry> entries = ExpectedSourceEntries();
    const std::size_t total = std::accumulate(entries.begin(), entries.end(), std::size_t{0},
                                              [](std::size_t sum, const CListedEntry& e) { return sum + e.m_strData.size(); });
    EXPECT_EQ(Pack({}).ProjectValues().at("RequiredSpace"), std::to_string(total));
}

TEST_F(PackFolderTest, EmptyFolderGivesAnEmptyReadableZip) {
    const std::string empty = m_scratch / "nothing";
    fs::create_directory(empty);
    const CPackedArchive archive = Pack({}, empty);
    EXPECT_TRUE(ListZip(archive.Block("ARCHIVE")).empty());
    // An empty folder still gives a readable ZIP, with no entries and a RequiredSpace of "0".
    EXPECT_EQ(archive.ProjectValues().at("RequiredSpace"), "0");
}

TEST_F(PackFolderTest, LicenceBlockIsTheFileAndOneNulOrTheNulAlone) {
    // Without --licence, the LICENSE block is a single NUL.
    EXPECT_EQ(AsText(Pack({}).Block("LICENSE")), std::string(1, '\0'));

    const std::string licence = "Terms\r\nof use\n\xE2\x80\x94 end";
    WriteFile(m_scratch / "licence.txt", licence);
    // A licence file is kept byte for byte (CRLF, non-ASCII and all) and gets one NUL after it.
    EXPECT_EQ(AsText(Pack({"--licence", m_scratch / "licence.txt"}).Block("LICENSE")), licence + '\0');
}

TEST_F(PackFolderTest, ZipSourceIsEmbeddedByteForByte) {
    const std::string zip = m_scratch / "input.zip";
    // -y makes zip store symbolic links as links, so the ZIP holds the same tree as the folder.
    const CRunResult zipped = RunProgram("/usr/bin/zip", {"-q", "-r", "-y", zip, m_source});
    ASSERT_EQ(zipped.m_nExitStatus, 0) << zipped.m_strStderr;
    const CPackedArchive archive = Pack({}, zip);
    const std::span<const std::uint8_t> payload = archive.Block("ARCHIVE");
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), ReadFile(zip));
    // The ZIP is not unpacked into the payload, yet its RequiredSpace must equal that of packing
    // the folder itself.
    EXPECT_EQ(archive.ProjectValues().at("RequiredSpace"), Pack({}).ProjectValues().at("RequiredSpace"));
}

TEST_F(PackFolderTest, RawBlocksReplaceGeneratedOnesAndAddNewOnes) {
    WriteFile(m_scratch / "junk", "not a zip at all");
    WriteFile(m_scratch / "empty", "");
    const CPackedArchive archive =
        Pack({"--raw", "ARCHIVE=" + (m_scratch / "junk"), "--raw", "LICENSE=" + (m_scratch / "empty"), "--raw",
              "EXTRA=" + (m_scratch / "junk")});
    EXPECT_EQ(AsText(archive.Block("ARCHIVE")), "not a zip at all");
    EXPECT_TRUE(archive.Block("LICENSE").empty());
    EXPECT_EQ(AsText(archive.Block("EXTRA")), "not a zip at all");
    // Four generated blocks plus the new EXTRA make 5. ARCHIVE and LICENSE are replaced in place,
    // even by a non-ZIP file or an empty one.
    EXPECT_EQ(archive.Container().GetBlockCount(), 5u);
}

// The digest block holds the CRC-32 of the ARCHIVE block as stored
// (computed here by zlib, another implementation than the packer's),
// little-endian: for a plain payload, an encrypted one, and a --raw one.
TEST_F(PackFolderTest, DigestBlockIsTheCrc32OfTheStoredPayload) {
    WriteFile(m_scratch / "junk", "not a zip at all");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--password", "Digest-Me 42"},
          std::vector<std::string>{"--raw", "ARCHIVE=" + (m_scratch / "junk")}}) {
        SCOPED_TRACE(options.empty() ? "plain" : options.front());
        const CPackedArchive archive = Pack(options);
        const std::span<const std::uint8_t> payload = archive.Block("ARCHIVE");
        // The CRC-32 starts from a seed of 0 and runs over the payload exactly as stored.
        const uLong crc = crc32(0, payload.data(), static_cast<uInt>(payload.size()));
        const std::span<const std::uint8_t> digest = archive.Block("ARCHIVECRC");
        ASSERT_EQ(digest.size(), 4u);
        // Little-endian: digest[0] is the lowest byte, so bytes 78 56 34 12 read as 0x12345678.
        const uLong stored = uLong{digest[0]} | uLong{digest[1]} << 8 | uLong{digest[2]} << 16 |
                             uLong{digest[3]} << 24;
        EXPECT_EQ(stored, crc);
    }
}

TEST_F(PackFolderTest, PackedStubContributesOnlyItsProgramPart) {
    Pack({"--title", "first"});
    const std::string first = m_scratch / "first.run";
    // The packed output of the first run becomes the stub of the second.
    fs::rename(m_output, first);
    m_stub = first;
    const CPackedArchive second = Pack({"--title", "second"});
    // Only the program part of the packed stub is carried over, so the stub size is that of
    // kStubBytes, and the blocks come from the second run only.
    EXPECT_EQ(second.Container().GetStubSize(), kStubBytes.size());
    EXPECT_EQ(AsText(std::span(second.FileBytes()).first(kStubBytes.size())), kStubBytes);
    EXPECT_EQ(second.ProjectValues().at("WndTitle"), "second");
}

TEST_F(PackFolderTest, OutputIsExecutableReplacesAnOldFileAndLeavesNothingElse) {
    WriteFile(m_output, "old content");
    Pack({});
    struct stat info {};
    ASSERT_EQ(stat(m_output.c_str(), &info), 0);
    // 07777 masks off the file type bits, leaving the permission bits, which must be 0755.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    // The old file was replaced and no temporary file remains beside it.
    EXPECT_EQ(ListFolder(m_scratch.Path()), (std::vector<std::string>{"setup.run", "source", "stub"}));
}

TEST(PackDefaultStubTest, StubIsSfxwizardBesideTheExecutable) {
    CScratchFolder scratch;
    const fs::path bin = scratch.Path() / "bin";
    fs::create_directory(bin);
    // A copy of sfxpack in a fresh folder, so only a stub placed next to that copy can be found.
    fs::copy_file(SFXPACK_PROGRAM, bin / "sfxpack");
    fs::create_directory(scratch.Path() / "source");
    const std::vector<std::string> arguments = {"-o", scratch / "out.run", scratch / "source"};

    const CRunResult missing = RunProgram((bin / "sfxpack").string(), arguments);
    EXPECT_EQ(missing.m_nExitStatus, 1);
    // Without the default stub, the run fails with status 1 and names the full path it looked for.
    EXPECT_NE(missing.m_strStderr.find((bin / "sfxwizard").string()), std::string::npos) << missing.m_strStderr;

    WriteFile(bin / "sfxwizard", kStubBytes);
    const CRunResult found = RunProgram((bin / "sfxpack").string(), arguments);
    ASSERT_EQ(found.m_nExitStatus, 0) << found.m_strStderr;
    const CPackedArchive archive(scratch.Path() / "out.run");
    // Once that file exists, it is taken as the stub.
    EXPECT_EQ(archive.Container().GetStubSize(), kStubBytes.size());
}

}  // namespace
