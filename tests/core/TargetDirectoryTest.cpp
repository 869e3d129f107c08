// The target directory handle: everything below it is reached folder by
// folder, and never through a symbolic link, even one swapped in while it
// works.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "FakePlatform.h"
#include "FileSystem.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

unsigned Mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::size_t CountEntries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

bool WriteNewFile(ITargetDirectory& target, const std::string& relative, const std::string& text) {
    const std::unique_ptr<IWritableFile> file = target.CreateFile(relative);
    return file && file->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) &&
           file->Close();
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class TargetDirectoryTest : public testing::Test {
protected:
    TargetDirectoryTest() {
        fs::create_directory(m_root);
        fs::create_directory(m_victim);
        fs::create_directory(m_victim / "d");
        fs::permissions(m_victim / "d", fs::perms(0700));
        std::ofstream(m_victim / "f") << "victim";
        m_target = GetFileSystem().OpenTargetDirectory(m_root.string());
    }

    // The victim folder outside the target is exactly as it was made.
    void ExpectVictimUntouched() {
        EXPECT_EQ(CountEntries(m_victim), 2u);
        EXPECT_EQ(CountEntries(m_victim / "d"), 0u);
        EXPECT_EQ(Mode(m_victim / "d"), 0700u);
        EXPECT_EQ(ReadText(m_victim / "f"), "victim");
    }

    CTempDirectory m_dir;
    fs::path m_root = m_dir / "target";
    fs::path m_victim = m_dir / "victim";
    std::unique_ptr<ITargetDirectory> m_target;
};

TEST_F(TargetDirectoryTest, CreatesFoldersFilesAndLinksBelowTheRoot) {
    ASSERT_NE(m_target, nullptr);
    fs::create_directory(m_root / "old");

    ASSERT_TRUE(m_target->CreateFolders("a/./b//c", 0700));
    EXPECT_TRUE(m_target->CreateFolders("a/b", 0777));  // existing folders are fine
    EXPECT_TRUE(m_target->CreateFolders("old/new", 0777));
    EXPECT_TRUE(WriteNewFile(*m_target, "a/b/c/file", "data"));
    EXPECT_FALSE(WriteNewFile(*m_target, "a/b/c/file", "again"));  // never an existing file
    EXPECT_TRUE(m_target->CreateSymbolicLink("file", "a/b/c/link"));
    EXPECT_FALSE(m_target->CreateSymbolicLink("file", "a/b/c/link"));

    EXPECT_EQ(ReadText(m_root / "a/b/c/file"), "data");
    EXPECT_EQ(fs::read_symlink(m_root / "a/b/c/link"), "file");
    EXPECT_EQ(Mode(m_root / "a/b/c"), 0700u);
    EXPECT_TRUE(m_target->WasCreatedHere("a/b/c"));
    EXPECT_TRUE(m_target->WasCreatedHere("a/./b"));
    EXPECT_TRUE(m_target->WasCreatedHere("old/new"));
    EXPECT_FALSE(m_target->WasCreatedHere("old"));
    EXPECT_FALSE(m_target->WasCreatedHere(""));

    EXPECT_EQ(m_target->GetPathKind(""), EPathKind::Directory);
    EXPECT_EQ(m_target->GetPathKind("a/b"), EPathKind::Directory);
    EXPECT_EQ(m_target->GetPathKind("a/b/c/file"), EPathKind::File);
    EXPECT_EQ(m_target->GetPathKind("a/b/c/link"), EPathKind::SymbolicLink);
    EXPECT_EQ(m_target->GetPathKind("a/b/c/none"), EPathKind::None);
    EXPECT_EQ(m_target->GetPathKind("none/none"), EPathKind::None);

    EXPECT_TRUE(m_target->RemoveFile("a/b/c/link"));
    EXPECT_EQ(ReadText(m_root / "a/b/c/file"), "data");  // the link went, not its target
    EXPECT_FALSE(m_target->RemoveFile("a/b/c"));         // never a directory
    EXPECT_TRUE(m_target->SetDirectoryMode("a/b/c", 0750));
    EXPECT_EQ(Mode(m_root / "a/b/c"), 0750u);
}

// A mapped file holds what was put into its memory; a file that cannot be
// mapped is left empty for Write, as if nothing had been asked.
TEST_F(TargetDirectoryTest, MappedFilesHoldTheirMemoryAndRefusalsLeaveThemWritable) {
    ASSERT_NE(m_target, nullptr);
    const mode_t oldMask = umask(022);
    const std::unique_ptr<IWritableFile> mapped = m_target->CreateFile("mapped");
    const std::unique_ptr<IWritableFile> huge = m_target->CreateFile("huge");
    umask(0);  // others may write it (and shrink it under a mapping)
    const std::unique_ptr<IWritableFile> shared = m_target->CreateFile("shared");
    umask(oldMask);
    ASSERT_TRUE(mapped && huge && shared);

    const std::span<std::uint8_t> memory = mapped->MapForWriting(3 << 20);
    ASSERT_EQ(memory.size(), std::size_t{3} << 20);
    std::fill(memory.begin(), memory.end(), std::uint8_t{'m'});
    EXPECT_TRUE(mapped->SetAttributes(0640, 1600000000));
    EXPECT_TRUE(mapped->Close());
    EXPECT_EQ(ReadText(m_root / "mapped"), std::string(std::size_t{3} << 20, 'm'));
    EXPECT_EQ(Mode(m_root / "mapped"), 0640u);

    EXPECT_TRUE(huge->MapForWriting(std::uint64_t{3} << 30).empty());  // more than one mapping may be
    EXPECT_TRUE(shared->MapForWriting(4096).empty());
    for (IWritableFile* file : {huge.get(), shared.get()}) {
        EXPECT_TRUE(file->Write(Bytes("written")));
        EXPECT_TRUE(file->Close());
    }
    EXPECT_EQ(ReadText(m_root / "huge"), "written");
    EXPECT_EQ(ReadText(m_root / "shared"), "written");
}

TEST_F(TargetDirectoryTest, RefusesClimbingAndNulBytes) {
    const std::string nul("x\0y", 3);
    EXPECT_FALSE(m_target->CreateFolders("a/../../out", 0777));
    EXPECT_FALSE(m_target->CreateFolders(nul, 0777));
    EXPECT_FALSE(WriteNewFile(*m_target, "../victim/new", "x"));
    EXPECT_FALSE(WriteNewFile(*m_target, nul, "x"));
    EXPECT_FALSE(m_target->CreateSymbolicLink(std::string("..\0", 3), "up"));
    EXPECT_FALSE(m_target->ReplaceFile("../victim/f", Bytes("x")));
    EXPECT_TRUE(fs::is_empty(m_root));
    ExpectVictimUntouched();
}

TEST_F(TargetDirectoryTest, NeverGoesThroughALinkedFolder) {
    fs::create_directory_symlink(m_victim, m_root / "link");
    fs::create_directory(m_root / "real");
    fs::create_directory_symlink(m_victim / "d", m_root / "real/inner");

    EXPECT_FALSE(m_target->CreateFolders("link", 0777));
    EXPECT_FALSE(m_target->CreateFolders("link/new", 0777));
    EXPECT_FALSE(m_target->CreateFolders("real/inner/new", 0777));
    EXPECT_FALSE(WriteNewFile(*m_target, "link/new", "x"));
    EXPECT_FALSE(WriteNewFile(*m_target, "real/inner/new", "x"));
    EXPECT_FALSE(m_target->ReplaceFile("link/f", Bytes("x")));
    EXPECT_FALSE(m_target->RemoveFile("link/f"));
    EXPECT_FALSE(m_target->CreateSymbolicLink("x", "link/new"));
    EXPECT_FALSE(m_target->SetDirectoryMode("link/d", 0777));
    EXPECT_FALSE(m_target->SetDirectoryMode("real/inner", 0777));  // a link is no directory
    EXPECT_EQ(m_target->GetPathKind("link/f"), EPathKind::None);
    EXPECT_EQ(m_target->GetPathKind("real/inner"), EPathKind::SymbolicLink);
    ExpectVictimUntouched();
}

TEST_F(TargetDirectoryTest, ReplaceFileTakesTheNameWithoutWritingIntoTheOldFile) {
    fs::create_hard_link(m_victim / "f", m_root / "hard");
    fs::create_symlink(m_victim / "f", m_root / "soft");
    fs::create_directory(m_root / "dir");

    EXPECT_TRUE(m_target->ReplaceFile("hard", Bytes("new")));
    EXPECT_TRUE(m_target->ReplaceFile("soft", Bytes("new")));
    EXPECT_TRUE(m_target->ReplaceFile("fresh", Bytes("new")));
    EXPECT_FALSE(m_target->ReplaceFile("dir", Bytes("new")));

    for (const char* name : {"hard", "soft", "fresh"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_root / name))) << name;
        EXPECT_EQ(ReadText(m_root / name), "new") << name;
    }
    EXPECT_TRUE(fs::is_empty(m_root / "dir"));
    EXPECT_EQ(CountEntries(m_root), 4u);  // no temporary file stays
    ExpectVictimUntouched();
}

TEST_F(TargetDirectoryTest, AFolderOnceOpenedStaysTheSameFolderWhenItsNameIsSwapped) {
    ASSERT_TRUE(m_target->CreateFolders("a/b", 0777));
    fs::rename(m_root / "a", m_root / "moved");
    fs::create_directory_symlink(m_victim, m_root / "a");

    EXPECT_TRUE(WriteNewFile(*m_target, "a/b/file", "x"));

    EXPECT_EQ(ReadText(m_root / "moved/b/file"), "x");
    ExpectVictimUntouched();
}

// Another local user who may write in the target tree swaps a folder and a
// link to a folder outside, as fast as it can, while the handle works.
TEST_F(TargetDirectoryTest, ASwappingRaceNeverReachesOutside) {
    fs::create_directory(m_root / "d");
    fs::create_directory_symlink(m_victim, m_root / "l");
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread racer([&] {
        const std::string folder = (m_root / "d").string();
        const std::string link = (m_root / "l").string();
        while (!stop) {
            if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });

    int succeeded = 0;
    int failed = 0;
    // A few thousand rounds, longer (up to a few seconds) on a machine so
    // busy that the racer has not yet got in the way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int i = 0; i < 3000 || ((succeeded == 0 || failed == 0) && std::chrono::steady_clock::now() < deadline);
         ++i) {
        // A fresh handle remembers nothing: every call walks from the root.
        const auto target = GetFileSystem().OpenTargetDirectory(m_root.string());
        const std::string name = std::to_string(i);
        for (const bool ok : {target->CreateFolders("d/d", 0777), WriteNewFile(*target, "d/n" + name, "x"),
                              target->CreateSymbolicLink("x", "d/d/s" + name), target->ReplaceFile("d/f", Bytes("x")),
                              target->SetDirectoryMode("d/d", 0755)}) {
            ++(ok ? succeeded : failed);
        }
    }
    stop = true;
    racer.join();

    EXPECT_GT(swaps, 0);
    EXPECT_GT(succeeded, 0);  // the race was run on both sides of a swap
    EXPECT_GT(failed, 0);
    ExpectVictimUntouched();
}

}  // namespace
