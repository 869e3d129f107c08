// The folder zipper at scale: many files compressed on several threads come
// out in the scan's order, large files stream through with a data
// descriptor, the level is honoured, and other ZIP readers agree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "ArchiveKey.h"
#include "ArchiveProject.h"
#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

// Text that deflates well, different for every seed.
std::string CompressibleText(std::size_t size, std::uint32_t seed) {
    std::string text;
    // The seed is multiplied with wrap-around before the loop, so each seed gives its own text and
    // the same seed always gives the same text.
    std::uint32_t state = seed * 2654435761u + 1;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        // state >> 16 keeps the upper 16 bits, so each number lies between 0 and 65535 and the
        // rest of each line repeats, which deflates well.
        text += "line " + std::to_string(state >> 16) + " of the payload\n";
    }
    // The last line is cut part way to reach the exact size; a size of 0 gives an empty text.
    text.resize(size);
    return text;
}

// Bytes that do not deflate at all.
std::string NoiseBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    // The low bit is forced on because a zero state would stay zero through the shifts and XORs
    // and give only zero bytes.
    std::uint64_t state = seed | 1;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Only the low byte of the state is kept for each output byte.
        c = static_cast<char>(state);
    }
    return bytes;
}

class PackStreamTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(m_stub, kStubBytes); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
    // archive is still read, and the test fails later.
    CPackedArchive Pack(std::vector<std::string> options) {
        options.insert(options.end(), {"--stub", m_stub, "-o", m_output, m_source});
        // Standard input always carries a password, but it is read only when the options include
        // "--password-file -".
        const CRunResult result = RunSfxpack(options, "A-long-enough-passw0rd\n");
        EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        return CPackedArchive(m_output);
    }

    // `unzip -t` over the payload: another reader must accept every entry.
    void ExpectUnzipAccepts(std::span<const std::uint8_t> payload) {
        const std::string zip = m_scratch / "payload.zip";
        WriteFile(zip, AsText(payload));
        // unzip -tq tests every entry quietly, and only its exit status is checked; the test needs
        // /usr/bin/unzip.
        const CRunResult tested = RunProgram("/usr/bin/unzip", {"-tq", zip});
        EXPECT_EQ(tested.m_nExitStatus, 0) << tested.m_strStdout << tested.m_strStderr;
    }

    CScratchFolder m_scratch;
    std::string m_source = m_scratch / "source";
    std::string m_stub = m_scratch / "stub";
    std::string m_output = m_scratch / "setup.run";
};

TEST_F(PackStreamTest, ManyFilesComeOutInOrderWithTheirContents) {
    std::vector<CListedEntry> expected;
    // 8 folders of 60 files give 488 expected entries, each folder followed by its files; the
    // names f100 to f159 all have three digits, so name order equals creation order.
    for (int folder = 0; folder < 8; ++folder) {
        const std::string folderName = "d" + std::to_string(folder) + "/";
        fs::create_directories(m_scratch.Path() / "source" / folderName);
        expected.push_back({folderName, true, false, 0755, 0, ""});
        for (int file = 0; file < 60; ++file) {
            const std::string name = folderName + "f" + std::to_string(100 + file);
            // Sizes from empty to beyond the read-ahead of a single worker.
            const std::size_t size = static_cast<std::size_t>((file * file * 997 + folder * 31) % 300000);
            // Files whose index leaves 3 when divided by 7 are filled with noise, so stored and
            // deflated entries are mixed.
            const std::string content = file % 7 == 3 ? NoiseBytes(size, static_cast<std::uint64_t>(file + 1))
                                                      : CompressibleText(size, static_cast<std::uint32_t>(folder * 100 + file));
            WriteFile(m_scratch.Path() / "source" / name, content);
            expected.push_back({name, false, false, 0644, 0, content});
        }
    }
    const CPackedArchive archive = Pack({});
    std::vector<CListedEntry> listed = ListZip(archive.Block("ARCHIVE"));
    for (CListedEntry& entry : listed) {
        // Group and other write bits are cleared on both sides; only the listing's time is zeroed,
        // since the expected entries already hold 0.
        entry.m_nMode &= ~0022u;  // whatever the umask, compare the rest
        entry.m_nTime = 0;
    }
    for (CListedEntry& entry : expected) {
        entry.m_nMode &= ~0022u;
    }
    EXPECT_EQ(listed, expected);
    ExpectUnzipAccepts(archive.Block("ARCHIVE"));
}

TEST_F(PackStreamTest, LargeFilesStreamThroughPlainAndEncrypted) {
    fs::create_directories(m_scratch.Path() / "source");
    // The sizes are 9 MiB plus 7 and 5 MiB plus 3, so neither is a round multiple of any buffer
    // size.
    const std::string text = CompressibleText((std::size_t{9} << 20) + 7, 1);
    const std::string noise = NoiseBytes((std::size_t{5} << 20) + 3, 2);
    WriteFile(m_scratch.Path() / "source" / "big.txt", text);
    WriteFile(m_scratch.Path() / "source" / "noise.bin", noise);
    WriteFile(m_scratch.Path() / "source" / "small.txt", "small");

    const CPackedArchive plain = Pack({});
    const std::span<const std::uint8_t> payload = plain.Block("ARCHIVE");
    const std::vector<CListedEntry> entries = ListZip(payload);
    ASSERT_EQ(entries.size(), 3u);
    // The entries come out in name order: big.txt, noise.bin, small.txt.
    EXPECT_EQ(entries[0].m_strData, text);
    EXPECT_EQ(entries[1].m_strData, noise);
    EXPECT_EQ(entries[2].m_strData, "small");
    // The text must shrink below half its size, the noise may stay as large as it is, and 4096
    // bytes are left for headers.
    EXPECT_LT(payload.size(), text.size() / 2 + noise.size() + 4096);
    // RequiredSpace is the sum of the uncompressed sizes, where 5 is the length of "small".
    EXPECT_EQ(plain.ProjectValues().at("RequiredSpace"), std::to_string(text.size() + noise.size() + 5));
    ExpectUnzipAccepts(payload);

    // The legacy format is needed here because only it writes PWDTEST; the words are parsed the
    // same way as ProjectOf does in the password tests.
    const CPackedArchive encrypted = Pack({"--password-file", "-", "--legacy-protection"});
    CArchiveProject project;
    project.PasswordProtected = 1;
    const std::span<const std::uint8_t> block = encrypted.Block("PWDTEST");
    for (std::size_t i = 0; i + 4 <= block.size(); i += 4) {
        project.PwdTest.push_back(static_cast<std::uint32_t>(block[i]) | static_cast<std::uint32_t>(block[i + 1]) << 8 |
                                  static_cast<std::uint32_t>(block[i + 2]) << 16 |
                                  static_cast<std::uint32_t>(block[i + 3]) << 24);
    }
    ASSERT_TRUE(project.VerifyPassword("A-long-enough-passw0rd"));
    const std::span<const std::uint8_t> stored = encrypted.Block("ARCHIVE");
    Bytes decrypted(stored.begin(), stored.end());
    DecryptPayload(decrypted.data(), decrypted.size(), project.ArchiveKey);
    // The decrypted zip must list the same entries as the plain one, contents and metadata alike.
    EXPECT_EQ(ListZip(decrypted), entries);
}

TEST_F(PackStreamTest, LevelZeroStoresAndHigherLevelsCompressMore) {
    fs::create_directories(m_scratch.Path() / "source");
    const std::string text = CompressibleText(400000, 3);
    WriteFile(m_scratch.Path() / "source" / "a.txt", text);
    // SIZE_MAX lets the first level pass the not-larger check.
    std::size_t previous = SIZE_MAX;
    for (const char* level : {"0", "1", "6", "9"}) {
        SCOPED_TRACE(level);
        const CPackedArchive archive = Pack({"--level", level});
        const std::span<const std::uint8_t> payload = archive.Block("ARCHIVE");
        const std::vector<CListedEntry> entries = ListZip(payload);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].m_strData, text);
        if (std::string(level) == "0") {
            // Level 0 stores the text, so the headers make the payload larger than the text
            // itself.
            EXPECT_GT(payload.size(), text.size());
        } else {
            EXPECT_LT(payload.size(), text.size() / 2);
        }
        // The payload size must never grow from one level to the next in the order 0, 1, 6, 9.
        EXPECT_LE(payload.size(), previous);
        previous = payload.size();
    }
}

TEST_F(PackStreamTest, UnreadableFileIsNamedItselfWithTheReason) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads files without read permission";
    }
    fs::create_directories(m_scratch.Path() / "source" / "sub");
    const fs::path locked = m_scratch.Path() / "source" / "sub" / "locked.txt";
    WriteFile(locked, "secret");
    // The file's permissions are removed before the run and given back right after it, before any
    // check, so the scratch folder is left with ordinary permissions.
    fs::permissions(locked, fs::perms::none);
    const CRunResult result = RunSfxpack({"--stub", m_stub, "-o", m_output, m_source});
    fs::permissions(locked, fs::perms::owner_all);
    // Exit status 1, a message naming the file in quotes with the system's reason, and no output
    // file left behind.
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_NE(result.m_strStderr.find("'" + locked.string() + "': Permission denied"), std::string::npos)
        << result.m_strStderr;
    EXPECT_FALSE(fs::exists(m_output));
}

}  // namespace
