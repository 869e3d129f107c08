// What another local user can do to a run: open its files while they are
// written, move one of its folders out of the target while it goes on. A
// full disk is met as it really comes, where the test may mount one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

constexpr uid_t kNobody = 65534;

// Whether user 65534 (not in our group) can open `path` for reading: -1
// when this process cannot act as another user (not root).
int CanNobodyOpen(const fs::path& path) {
    if (::geteuid() != 0) {
        return -1;
    }
    const std::string name = path.string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(::open(name.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        return -1;
    }
    return WEXITSTATUS(status);
}

class ExtractionLocalUserTest : public CEngineTest {
public:
    ExtractionLocalUserTest() {
        // Another user may reach the target directory: only what the run
        // makes stands in the way.
        fs::permissions(m_outside, fs::perms(0755));
        fs::permissions(m_target, fs::perms(0755));
    }
};

// A file stored private (0600, an SSH key) in a folder open to all (0755),
// written in several pieces: at every pump during the run neither is open
// to anyone else, and a second user cannot open the file.
TEST_F(ExtractionLocalUserTest, PrivateFilesCannotBeOpenedWhileTheyAreWritten) {
    SetArchive(CZipBuilder()
                   .Directory("keys/")
                   .File("keys/id_key", std::string(std::size_t{9} << 20, 'k'), 0600)
                   .File("notes.txt", "public"));
    int looks = 0;
    int opened = 0;
    m_host.m_onPump = [&](int) {
        const fs::path key = At("keys/id_key");
        if (!Exists(key) || Exists(At("notes.txt"))) {
            return;
        }
        ++looks;
        EXPECT_EQ(Permissions(key) & 077u, 0u);
        EXPECT_EQ(Permissions(At("keys")) & 077u, 0u);
        opened += CanNobodyOpen(key) == 1 ? 1 : 0;
    };

    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_GE(looks, 2);  // after 4 and 8 MiB, and after the whole file
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Permissions(At("keys/id_key")), 0600u);
    EXPECT_EQ(Permissions(At("keys")), 0755u);
    EXPECT_EQ(Permissions(At("notes.txt")), 0644u);
    if (::geteuid() != 0) {
        GTEST_SKIP() << "no second user without root: the modes during the run were checked";
    }
}

// Another user with write access to the target (or the same user) moves a
// folder of the run out of it after its first file: the later files of
// that folder fail the run instead of following it, and it keeps the mode
// it was made with.
TEST_F(ExtractionLocalUserTest, AFolderMovedOutOfTheTargetReceivesNothingMore) {
    SetArchive(CZipBuilder().Directory("m/").File("m/f1", "1").File("m/f2", "2").File("m/f3", "3"));
    const fs::path moved = m_outside / "moved";
    m_host.m_onPump = [&](int) {
        if (Exists(At("m/f1"))) {
            fs::rename(At("m"), moved);
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting m/f2: " + std::string(std::strerror(ENOENT))));
    EXPECT_EQ(ReadFile(moved / "f1"), "1");
    EXPECT_FALSE(Exists(moved / "f2"));
    EXPECT_FALSE(Exists(moved / "f3"));
    EXPECT_EQ(Permissions(moved), 0700u);
    EXPECT_TRUE(fs::is_empty(m_target));
}

// A disk that fills up: the message names the entry and the system's
// reason, and the partial file goes.
TEST_F(ExtractionLocalUserTest, AFullDiskIsReportedWithTheSystemsReason) {
    if (!MountPrivateTmpfs(m_target, "size=64k")) {
        GTEST_SKIP() << "no small file system can be mounted here";
    }
    SetArchive(CZipBuilder().File("small.txt", "fits").File("Big.bin", std::string(std::size_t{1} << 20, 'b')));

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting big.bin: " + std::string(std::strerror(ENOSPC))));
    EXPECT_EQ(ReadFile(At("small.txt")), "fits");
    EXPECT_FALSE(Exists(At("Big.bin")));
    ::umount2(m_target.c_str(), MNT_DETACH);
}

}  // namespace
