// The target directory handle: everything below it is reached from it,
// never through a symbolic link, even one swapped in while it works, and
// never in a folder moved out of it; what it creates is its owner's alone
// until given a mode. Every test runs with the whole path resolved by the
// kernel in one call and with the walk of one level at a time that older
// kernels get.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "FakePlatform.h"
#include "FileSystem.h"
#include "TargetDirectoryPosix.h"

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

class TargetDirectoryTest : public testing::TestWithParam<EPathResolution> {
protected:
    TargetDirectoryTest() {
        fs::create_directory(m_root);
        fs::create_directory(m_victim);
        fs::create_directory(m_victim / "d");
        fs::permissions(m_victim / "d", fs::perms(0700));
        std::ofstream(m_victim / "f") << "victim";
        m_target = Open();
    }

    // A fresh handle, which remembers nothing.
    [[nodiscard]] std::unique_ptr<ITargetDirectory> Open() const {
        return OpenPosixTargetDirectory(m_root.string(), GetParam());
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

TEST_P(TargetDirectoryTest, CreatesFoldersFilesAndLinksBelowTheRoot) {
    ASSERT_NE(m_target, nullptr);
    fs::create_directory(m_root / "old");

    ASSERT_TRUE(m_target->CreateFolders("a/./b//c"));
    EXPECT_TRUE(m_target->CreateFolders("a/b"));  // existing folders are fine
    EXPECT_TRUE(m_target->CreateFolders("old/new"));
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

// A file filled in place holds what was put into its memory; a file that
// cannot be mapped is left empty for Write, as if nothing had been asked.
TEST_P(TargetDirectoryTest, FilledFilesHoldTheirMemoryAndRefusalsLeaveThemWritable) {
    ASSERT_NE(m_target, nullptr);
    const mode_t oldMask = umask(022);
    const std::unique_ptr<IWritableFile> mapped = m_target->CreateFile("mapped");
    const std::unique_ptr<IWritableFile> huge = m_target->CreateFile("huge");
    const std::unique_ptr<IWritableFile> shared = m_target->CreateFile("shared");
    umask(oldMask);
    ASSERT_TRUE(mapped && huge && shared);
    // Its mode lets others write it (and shrink it under a mapping).
    ASSERT_TRUE(shared->SetAttributes(0666, 1600000000));

    const auto fillWithM = [](std::span<std::uint8_t> memory) { std::fill(memory.begin(), memory.end(), 'm'); };
    EXPECT_EQ(mapped->FillInPlace(3 << 20, fillWithM, [] {}), IWritableFile::EFill::Filled);
    EXPECT_TRUE(mapped->SetAttributes(0640, 1600000000));
    EXPECT_TRUE(mapped->Close());
    EXPECT_EQ(ReadText(m_root / "mapped"), std::string(std::size_t{3} << 20, 'm'));
    EXPECT_EQ(Mode(m_root / "mapped"), 0640u);

    // More than one mapping may be; others may write the other.
    EXPECT_EQ(huge->FillInPlace(std::uint64_t{3} << 30, fillWithM, [] {}), IWritableFile::EFill::NotMapped);
    EXPECT_EQ(shared->FillInPlace(4096, fillWithM, [] {}), IWritableFile::EFill::NotMapped);
    for (IWritableFile* file : {huge.get(), shared.get()}) {
        EXPECT_TRUE(file->Write(Bytes("written")));
        EXPECT_TRUE(file->Close());
    }
    EXPECT_EQ(ReadText(m_root / "huge"), "written");
    EXPECT_EQ(ReadText(m_root / "shared"), "written");
}

// Another program of the same user cuts the file short while it is filled:
// the next store into the memory past the new end would be a bus error
// that ends the process. It ends the filling instead, as a lost file.
TEST_P(TargetDirectoryTest, AFileCutShortWhileFilledIsLostWithoutAFault) {
    const std::unique_ptr<IWritableFile> file = m_target->CreateFile("victim");
    ASSERT_TRUE(file);
    bool bFilledToTheEnd = false;
    const IWritableFile::EFill result = file->FillInPlace(
        8 << 20,
        [&](std::span<std::uint8_t> memory) {
            std::fill_n(memory.begin(), 4096, 'a');
            // As `truncate -s 4096 victim` from a shell would.
            ASSERT_EQ(truncate((m_root / "victim").c_str(), 4096), 0);
            std::fill(memory.begin(), memory.end(), 'b');
            bFilledToTheEnd = true;
        },
        [] {});
    EXPECT_EQ(result, IWritableFile::EFill::Lost);
    EXPECT_FALSE(bFilledToTheEnd);
    EXPECT_TRUE(file->Close());
}

// The thread that waits for the filling keeps the interface alive, and an
// exception from it (the user's abort) stops the filling within a page:
// the file is cut to nothing beneath it. What the filling throws comes out.
TEST_P(TargetDirectoryTest, TheWaitForAFillingCanStopIt) {
    struct CStopped {};
    const std::unique_ptr<IWritableFile> stopped = m_target->CreateFile("stopped");
    const std::unique_ptr<IWritableFile> failing = m_target->CreateFile("failing");
    ASSERT_TRUE(stopped && failing);
    std::atomic<int> nPasses{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Writes the file over and over; only the memory going away ends it
    // (the deadline only keeps a broken stop from hanging the test).
    const auto fillForever = [&](std::span<std::uint8_t> memory) {
        while (std::chrono::steady_clock::now() < deadline) {
            for (std::size_t i = 0; i < memory.size(); i += 4096) {
                memory[i] = 'x';
            }
            ++nPasses;
        }
    };
    int nChecks = 0;
    EXPECT_THROW(static_cast<void>(stopped->FillInPlace(16 << 20, fillForever,
                                                        [&] {
                                                            // Some filling was done before the stop.
                                                            if (++nChecks >= 3 && nPasses > 0) {
                                                                throw CStopped();
                                                            }
                                                        })),
                 CStopped);
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the filling was not stopped";
    EXPECT_GE(nChecks, 3);
    EXPECT_TRUE(stopped->Close());
    EXPECT_EQ(fs::file_size(m_root / "stopped"), 0u);

    EXPECT_THROW(static_cast<void>(failing->FillInPlace(
                     1 << 20, [](std::span<std::uint8_t>) { throw std::range_error("damaged"); }, [] {})),
                 std::range_error);
}

TEST_P(TargetDirectoryTest, RefusesClimbingAndNulBytes) {
    const std::string nul("x\0y", 3);
    EXPECT_FALSE(m_target->CreateFolders("a/../../out"));
    EXPECT_FALSE(m_target->CreateFolders(nul));
    EXPECT_FALSE(WriteNewFile(*m_target, "../victim/new", "x"));
    EXPECT_FALSE(WriteNewFile(*m_target, nul, "x"));
    EXPECT_FALSE(m_target->CreateSymbolicLink(std::string("..\0", 3), "up"));
    EXPECT_FALSE(m_target->ReplaceFile("../victim/f", Bytes("x")));
    EXPECT_TRUE(fs::is_empty(m_root));
    ExpectVictimUntouched();
}

TEST_P(TargetDirectoryTest, NeverGoesThroughALinkedFolder) {
    fs::create_directory_symlink(m_victim, m_root / "link");
    fs::create_directory(m_root / "real");
    fs::create_directory_symlink(m_victim / "d", m_root / "real/inner");

    EXPECT_FALSE(m_target->CreateFolders("link"));
    EXPECT_FALSE(m_target->CreateFolders("link/new"));
    EXPECT_FALSE(m_target->CreateFolders("real/inner/new"));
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

TEST_P(TargetDirectoryTest, ReplaceFileTakesTheNameWithoutWritingIntoTheOldFile) {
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

// Another local user who may write in the target tree moves a folder out
// of it, or swaps it for a link, after the handle made it: nothing more
// goes into that folder, and its mode stays as it was made.
TEST_P(TargetDirectoryTest, AFolderMovedOutOfTheTargetReceivesNothing) {
    ASSERT_TRUE(m_target->CreateFolders("a/b"));
    ASSERT_TRUE(WriteNewFile(*m_target, "a/b/first", "x"));
    fs::rename(m_root / "a", m_dir / "moved");

    EXPECT_FALSE(WriteNewFile(*m_target, "a/b/file", "x"));
    EXPECT_FALSE(m_target->CreateSymbolicLink("x", "a/b/link"));
    EXPECT_FALSE(m_target->ReplaceFile("a/b/replaced", Bytes("x")));
    EXPECT_FALSE(m_target->RemoveFile("a/b/first"));
    EXPECT_FALSE(m_target->SetDirectoryMode("a/b", 0755));
    EXPECT_FALSE(m_target->GetIdentity("a/b").has_value());
    EXPECT_EQ(m_target->GetPathKind("a/b/first"), EPathKind::None);
    fs::create_directory_symlink(m_dir / "moved", m_root / "a");
    EXPECT_FALSE(WriteNewFile(*m_target, "a/b/file", "x"));
    EXPECT_FALSE(m_target->SetDirectoryMode("a/b", 0755));

    EXPECT_EQ(CountEntries(m_dir / "moved/b"), 1u);
    EXPECT_EQ(Mode(m_dir / "moved/b"), 0700u);
    ExpectVictimUntouched();
}

// Two names of one file have one identity; a link has its own, and a name
// that leads through a linked folder has none.
TEST_P(TargetDirectoryTest, IdentitiesTellOneFileFromTwo) {
    ASSERT_TRUE(m_target->CreateFolders("dir"));
    const std::unique_ptr<IWritableFile> one = m_target->CreateFile("dir/one");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->Close());
    fs::create_hard_link(m_root / "dir/one", m_root / "two");
    ASSERT_TRUE(WriteNewFile(*m_target, "three", "x"));
    ASSERT_TRUE(m_target->CreateSymbolicLink("dir/one", "soft"));
    fs::create_directory_symlink(m_root / "dir", m_root / "linked");

    const std::optional<CFileIdentity> identity = m_target->GetIdentity("dir/one");
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(m_target->GetIdentity("two"), identity);
    EXPECT_EQ(m_target->GetIdentity("./dir//one"), identity);
    EXPECT_NE(m_target->GetIdentity("three"), identity);
    EXPECT_NE(m_target->GetIdentity("soft"), identity);
    EXPECT_TRUE(m_target->GetIdentity("soft").has_value());
    EXPECT_NE(m_target->GetIdentity("dir"), identity);
    EXPECT_FALSE(m_target->GetIdentity("linked/one").has_value());
    EXPECT_FALSE(m_target->GetIdentity("none").has_value());

    const std::unique_ptr<IWritableFile> four = m_target->CreateFile("four");
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetIdentity(), m_target->GetIdentity("four"));
}

// Another user who opened a file or folder while it is written would keep
// it open after its mode is narrowed: both are made their owner's alone,
// whatever the process's creation mask, which is told to the caller.
TEST_P(TargetDirectoryTest, WhatIsMadeIsTheOwnersAloneWhateverTheMask) {
    const mode_t oldMask = umask(0);
    const std::unique_ptr<ITargetDirectory> target = Open();
    ASSERT_TRUE(target->CreateFolders("p/q"));
    const std::unique_ptr<IWritableFile> file = target->CreateFile("p/q/secret");
    umask(027);
    const std::unique_ptr<ITargetDirectory> masked = Open();
    umask(oldMask);
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(Mode(m_root / "p"), 0700u);
    EXPECT_EQ(Mode(m_root / "p/q"), 0700u);
    EXPECT_EQ(Mode(m_root / "p/q/secret"), 0600u);
    EXPECT_EQ(target->CreationMask(), 0u);
    EXPECT_EQ(masked->CreationMask(), 027u);
    EXPECT_TRUE(file->SetAttributes(0644, 1600000000));
    EXPECT_EQ(Mode(m_root / "p/q/secret"), 0644u);
}

// A write that the system refuses says why, in the system's words.
TEST_P(TargetDirectoryTest, AFailedWriteGivesTheSystemsReason) {
    const std::unique_ptr<IWritableFile> file = m_target->CreateFile("big");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->FailureReason(), "");
    // Files of this process may grow to 4 KiB: more fails with EFBIG.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{4096, old.rlim_max};
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = file->Write(Bytes(std::string(8192, 'x')));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(file->FailureReason(), std::strerror(EFBIG));
}

// What cannot be made says why, in the system's words; a link on the way
// is the path refused, with no reason of the system's; success clears it.
TEST_P(TargetDirectoryTest, AFailedCreationGivesTheSystemsReason) {
    const std::string tooLong(300, 'n');
    const std::string nameTooLong = std::strerror(ENAMETOOLONG);
    EXPECT_EQ(m_target->CreateFile(tooLong), nullptr);
    EXPECT_EQ(m_target->FailureReason(), nameTooLong);
    EXPECT_TRUE(m_target->CreateFolders("fine"));
    EXPECT_EQ(m_target->FailureReason(), "");
    EXPECT_FALSE(m_target->CreateFolders("fine/" + tooLong + "/deeper"));
    EXPECT_EQ(m_target->FailureReason(), nameTooLong);
    EXPECT_FALSE(m_target->ReplaceFile(tooLong, Bytes("text")));
    EXPECT_EQ(m_target->FailureReason(), nameTooLong);
    EXPECT_FALSE(m_target->CreateSymbolicLink("fine", tooLong));
    EXPECT_EQ(m_target->FailureReason(), nameTooLong);
    EXPECT_TRUE(WriteNewFile(*m_target, "plain", "x"));
    EXPECT_FALSE(m_target->ReplaceFile("plain/below", Bytes("text")));
    EXPECT_EQ(m_target->FailureReason(), std::strerror(ENOTDIR));
    EXPECT_TRUE(m_target->ReplaceFile("fine/copy", Bytes("text")));
    EXPECT_EQ(m_target->FailureReason(), "");

    fs::create_directory_symlink(m_victim, m_root / "l");
    EXPECT_EQ(m_target->CreateFile("l/new"), nullptr);
    EXPECT_EQ(m_target->FailureReason(), "");
    EXPECT_FALSE(m_target->ReplaceFile("l/new", Bytes("text")));
    EXPECT_EQ(m_target->FailureReason(), "");
    EXPECT_FALSE(m_target->CreateFolders("l/new"));
    EXPECT_EQ(m_target->FailureReason(), "");
    ExpectVictimUntouched();
}

// The licence copy's data meets a full disk: the write's reason, and no
// temporary file stays.
TEST_P(TargetDirectoryTest, AReplacingCopyThatCannotBeWrittenGivesTheSystemsReason) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{4096, old.rlim_max};
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool replaced = m_target->ReplaceFile("licence.txt", Bytes(std::string(8192, 'x')));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(m_target->FailureReason(), std::strerror(EFBIG));
    EXPECT_EQ(CountEntries(m_root), 0u);
}

// The licence copy's temporary file is never one whose name another user
// could have taken beforehand (the process number and a counter were).
TEST_P(TargetDirectoryTest, TemporaryNamesCannotBeTakenAhead) {
    for (int n = 0; n < 1000; ++n) {
        std::ofstream(m_root / (".sfx-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp")) << "taken";
    }
    EXPECT_TRUE(m_target->ReplaceFile("licence.txt", Bytes("text")));
    EXPECT_EQ(ReadText(m_root / "licence.txt"), "text");
    EXPECT_EQ(CountEntries(m_root), 1001u);  // no temporary file stays
}

// Another local user who may write in the target tree swaps a folder and a
// link to a folder outside, as fast as it can, while the handle works.
TEST_P(TargetDirectoryTest, ASwappingRaceNeverReachesOutside) {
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
        const auto target = Open();
        const std::string name = std::to_string(i);
        for (const bool ok : {target->CreateFolders("d/d"), WriteNewFile(*target, "d/n" + name, "x"),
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

INSTANTIATE_TEST_SUITE_P(Resolution, TargetDirectoryTest,
                         testing::Values(EPathResolution::InOneCall, EPathResolution::LevelByLevel),
                         [](const testing::TestParamInfo<EPathResolution>& row) {
                             return row.param == EPathResolution::InOneCall ? "InOneCall" : "LevelByLevel";
                         });

}  // namespace
