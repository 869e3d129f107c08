#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveProject.h"
#include "EntryRules.h"
#include "ExtractionEngine.h"
#include "FaultyFileSystem.h"
#include "ResourceSource.h"
#include "ScriptedHost.h"
#include "ZipBuilder.h"
#include "ZipTestSupport.h"

namespace EngineTest {

namespace fs = std::filesystem;

// The in-memory resources, counting how often the payload is looked up.
class CCountingResourceSource : public CMemoryResourceSource {
public:
    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override {
        if (name == "ARCHIVE") {
            ++m_nArchiveLookups;
        }
        return CMemoryResourceSource::Find(name);
    }
    mutable int m_nArchiveLookups = 0;
};

// Names a parameterised test after its table row's m_pszName.
template <class TRow>
std::string RowName(const testing::TestParamInfo<TRow>& info) {
    return info.param.m_pszName;
}

inline std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Message 206 as the user sees it.
inline std::string ErrorWhen(const std::string& insert) {
    return "Error extracting the archive. Error occurred when " + insert + ".";
}

// Message 206 for an entry refused by the rules, with the reason.
inline std::string RefusedWhen(const std::string& insert, EEntryFault fault) {
    return ErrorWhen(insert + ": it " + DescribeEntryFault(fault));
}

inline const std::string kAborted =
    "You have aborted the decompression process. The archive is not completely extracted.";

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& path) {
    const auto bytes = ZipTestSupport::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

inline bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

inline unsigned Permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Mounts a tmpfs with `options` on `folder`, in a mount namespace of the
// test's own so that no one else sees it; false where the test may not
// (not root, no namespaces, an option that the kernel lacks). The caller
// unmounts it (MNT_DETACH) before the folder goes.
inline bool MountPrivateTmpfs(const fs::path& folder, const char* options) {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("engine-test", folder.c_str(), "tmpfs", 0, options) == 0;
}

// One engine with a scripted host over a fresh target directory (with an
// upper-case letter in its name, so that lower-casing shows), the payload
// and settings supplied by the test.
class CEngineTest : public testing::Test {
public:  // table rows reach into the fixture
    CEngineTest() {
        fs::create_directory(m_target);
        ResetProject();
        m_engine.SetClock([this] { return m_now += m_clockStep; });
    }
    ~CEngineTest() override { ResetProject(); }

    static void ResetProject() {
        theProject.PasswordProtected = 0;
        theProject.DeployLicenseFile = 0;
        theProject.DeployLicensePath.clear();
        theProject.LicenseText.clear();
        theProject.ArchiveKey.clear();
    }

    void SetArchive(const std::vector<std::uint8_t>& bytes) { m_resources.Set("ARCHIVE", bytes); }
    void SetArchive(const CZipBuilder& builder) { SetArchive(builder.Build()); }

    void Run(bool overwriteExisting = false) { m_engine.Run(m_target.string(), overwriteExisting); }

    // Forgets the record of the runs so far, for the next run.
    void NextRun() { m_host.ClearRecord(); }

    [[nodiscard]] bool Succeeded() const {
        return m_host.m_results == std::vector<bool>{true} && m_host.m_errors.empty();
    }
    // The one message box of a failed run.
    [[nodiscard]] std::string FailureMessage() const {
        EXPECT_EQ(m_host.m_results, std::vector<bool>{false});
        return m_host.m_errors.size() == 1 ? m_host.m_errors.front() : "<" + std::to_string(m_host.m_errors.size()) + " errors>";
    }

    [[nodiscard]] fs::path At(const std::string& relative) const { return m_target / relative; }
    [[nodiscard]] std::string LowerTarget() const { return Lower(m_target.string()); }

    ZipTestSupport::CTempDir m_dir;
    fs::path m_target = m_dir.Path() / "Target";
    fs::path m_outside = m_dir.Path();  // what must stay untouched
    CCountingResourceSource m_resources;
    CScopedResourceSource m_scopedResources{m_resources};
    std::optional<CFaultyFileSystem> m_faults;
    CScriptedHost m_host;
    // The engine's clock moves on by m_clockStep whenever it is read: by
    // default far enough that every status is drawn.
    CMonotonicClock::time_point m_now;
    CMonotonicClock::duration m_clockStep = std::chrono::seconds(1);
    CExtractionEngine m_engine{m_host};
};

}  // namespace EngineTest
