// The Windows target directory against links that lead out of the target,
// also while another process swaps a folder and such a link as fast as it
// can. Wine 8 cannot make a junction (FSCTL_SET_REPARSE_POINT fails) nor a
// symbolic link (CreateSymbolicLinkW does nothing), and its MoveFileExW on
// a link moves what the link points to; so the links are the system's below
// Wine, which it lists as directories with the reparse-point attribute, and
// the swapping is done below Wine too. target_links.sh makes
//   target\d, target\d2             folders
//   target\l, target\l2             links to outside\victim
//   outside\victim                  must stay empty
// names the folder in SFX_LINK_FIXTURE, and swaps d2 and l2 atomically
// (renameat2 with RENAME_EXCHANGE) from a process of its own for as long as
// this program runs; Wine's sharing rules do not hold that process back.
//
// Under the race, only the calls that Wine carries out relative to the
// held folder's descriptor are made: opening, creating and checking. Wine
// renames and deletes by the Unix path that it noted when the folder was
// opened, and the kernel looks up a rename's two paths one after the other,
// so a swap between the two lookups moves a file through the link (seen
// here: ReplaceFile put "f" into outside\victim). That is Wine's, not the
// target's: Windows renames and deletes through the handles themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ArchiveProject.h"
#include "ExtractionEngine.h"
#include "FakePlatform.h"
#include "FileSystem.h"
#include "ResourceSource.h"
#include "ScriptedHost.h"
#include "SystemServices.h"
#include "Win32TestSupport.h"
#include "ZipBuilder.h"

namespace {
namespace fs = std::filesystem;
using namespace Win32Test;

fs::path Fixture() {
    const char* folder = std::getenv("SFX_LINK_FIXTURE");
    return folder != nullptr ? FromUtf8(folder) : fs::path();
}

bool WriteNewFile(ITargetDirectory& target, const std::string& relative) {
    const std::unique_ptr<IWritableFile> file = target.CreateFile(relative);
    const std::uint8_t byte[] = {'x'};
    return file && file->Write(byte) && file->Close();
}

class Win32TargetLinks : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Fixture().empty()) << "run by target_links.sh, which makes the links";
        ASSERT_TRUE(fs::is_empty(m_victim));
    }
    void TearDown() override { EXPECT_TRUE(fs::is_empty(m_victim)) << "something was written outside the target"; }

    fs::path m_target = Fixture() / "target";
    fs::path m_victim = Fixture() / "outside" / "victim";
};

TEST_F(Win32TargetLinks, ALinkedFolderIsReportedAsALinkAndNothingGoesThroughIt) {
    ASSERT_NE(Attributes(m_target / "l") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "Wine shows the link as such";
    const std::unique_ptr<ITargetDirectory> target = GetFileSystem().OpenTargetDirectory(Utf8(m_target));
    ASSERT_NE(target, nullptr);
    const std::uint8_t bytes[] = {'x'};

    EXPECT_EQ(target->GetPathKind("l"), EPathKind::SymbolicLink);
    EXPECT_EQ(target->GetPathKind("l\\below"), EPathKind::None);
    EXPECT_FALSE(target->CreateFolders("l\\new"));
    EXPECT_FALSE(target->CreateFolders("L")) << "names are found without case";
    EXPECT_FALSE(WriteNewFile(*target, "l\\file"));
    EXPECT_FALSE(target->ReplaceFile("l\\file", bytes));
    EXPECT_FALSE(target->RemoveFile("l\\file"));
    EXPECT_FALSE(target->SetDirectoryMode("l", 0755));
    EXPECT_TRUE(target->CreateFolders("d\\new")) << "the plain folder beside it is fine";
}

// While the other process swaps d2 and l2, a fresh handle for every round
// walks d2 from the target: each call either works inside d2 or fails.
TEST_F(Win32TargetLinks, AFreshHandleNeverReachesOutsideWhileAFolderAndALinkAreSwapped) {
    int succeeded = 0;
    int failed = 0;
    // A few hundred rounds (each one a handful of calls to Wine's server),
    // more until both sides of a swap were met, within half a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; (i < 200 || succeeded == 0 || failed == 0) && std::chrono::steady_clock::now() < deadline; ++i) {
        const auto target = GetFileSystem().OpenTargetDirectory(Utf8(m_target));
        ASSERT_NE(target, nullptr);
        const std::string name = std::to_string(i);
        for (const bool ok : {target->CreateFolders("d2\\d"), WriteNewFile(*target, "d2\\n" + name),
                              target->GetPathKind("d2\\d") == EPathKind::Directory,
                              target->SetDirectoryMode("d2\\d", 0755)}) {
            ++(ok ? succeeded : failed);
        }
    }
    EXPECT_GT(succeeded, 0);  // the race was run on both sides of a swap
    EXPECT_GT(failed, 0);
}

// Extraction runs of 1,500 files in all into d2 while the other process
// swaps it and a link to outside: a run either writes inside d2 or fails on
// the entry that meets the link. Each run has names of its own, so that
// nothing is replaced (see above).
TEST_F(Win32TargetLinks, ExtractionNeverWritesOutsideWhileAFolderAndALinkAreSwapped) {
    theProject.PasswordProtected = 0;
    theProject.DeployLicenseFile = 0;
    CScriptedHost host;
    std::size_t entries = 0;
    int failedRuns = 0;
    // A few seconds on an idle machine; the deadline is for a machine so
    // busy that Wine's server gets little time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    for (int run = 0; (entries < 1500 || failedRuns == 0) && std::chrono::steady_clock::now() < deadline; ++run) {
        // More folders than the target keeps open, so that they are walked
        // again.
        CZipBuilder builder;
        for (int i = 0; i < 200; ++i) {
            builder.File("d2/r" + std::to_string(run) + "/s" + std::to_string(i % 140) + "/f" + std::to_string(i), "x");
        }
        CMemoryResourceSource resources;
        resources.Set("ARCHIVE", builder.Build());
        const CScopedResourceSource scoped(resources);
        // An engine keeps its payload for its life: a fresh one for each archive.
        CExtractionEngine engine(host);
        host.ClearRecord();
        engine.Run(Utf8(m_target), false);
        entries += host.m_statuses.size();
        failedRuns += host.m_results == std::vector<bool>{false} ? 1 : 0;
        EXPECT_TRUE(host.m_overwriteQuestions.empty()) << "run " << run << " met a file of its own";
    }
    EXPECT_GE(entries, 1500u);
    EXPECT_GT(failedRuns, 0) << "the link was met";
}

}  // namespace
