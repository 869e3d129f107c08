// A run while another local user who may write in the target tree swaps a
// folder of it for a link to a folder outside, as fast as it can.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

class ExtractionRaceTest : public CEngineTest {};

TEST_F(ExtractionRaceTest, NothingIsWrittenOutsideWhileAFolderIsSwappedForALink) {
    const fs::path victim = m_outside / "victim";
    fs::create_directory(victim);
    fs::create_directory(At("d"));
    fs::create_directory_symlink(victim, At("l"));
    // More folders than a run keeps open, so that they are walked again.
    CZipBuilder builder;
    for (int i = 0; i < 2000; ++i) {
        const std::string folder = "d/s" + std::to_string(i % 200) + "/";
        builder.File(folder + "f" + std::to_string(i), "x");
        if (i % 10 == 0) {
            builder.Link(folder + "l" + std::to_string(i), "f" + std::to_string(i));
        }
    }
    SetArchive(builder);

    std::atomic<bool> stop{false};
    std::thread racer([&] {
        const std::string folder = At("d").string();
        const std::string link = At("l").string();
        while (!stop) {
            ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    });
    // A run ends at the first entry that meets the link; runs are repeated
    // (replacing what the earlier ones wrote) until enough entries were tried.
    std::size_t entries = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (entries < 4000 && std::chrono::steady_clock::now() < deadline) {
        NextRun();
        // An earlier run's file whose folder is the link at the moment of
        // its removal cannot be removed: the question's Abort ends the run.
        m_host.m_retryAnswers = {CExtractionHost::AnswerAbort};
        Run(true);
        entries += m_host.m_statuses.size();
    }
    stop = true;
    racer.join();

    EXPECT_GE(entries, 1000u);
    EXPECT_TRUE(fs::is_empty(victim));
}

}  // namespace
