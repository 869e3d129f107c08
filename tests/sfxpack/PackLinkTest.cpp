// Symbolic links in a source folder: those the stub creates are stored as
// links; those it refuses (absolute, leading out of the folder) are refused
// by name, or stored as what they point to with --dereference.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

struct CLinkCase {
    const char* m_szName;
    const char* m_szLink;    // below the source folder
    const char* m_szTarget;  // "@" stands for the scratch folder
    // Null means the link is stored as a link in the plain run.
    const char* m_szRefusal;  // the reason given without --dereference; null: stored as a link
    // With --dereference: the entries expected under the link's name (name,
    // content; a name ending in "/" is a folder), or the message of a refusal.
    std::vector<std::pair<std::string, std::string>> m_dereferenced;
    // The reason given with --dereference; null means that run succeeds.
    const char* m_szDereferenceRefusal;
};

void PrintTo(const CLinkCase& testCase, std::ostream* stream) { *stream << testCase.m_szName; }

const std::vector<CLinkCase>& LinkCases() {
    // Absolute targets, and targets that climb above the source even through "sub/..", are refused
    // in the plain run. "sub/back" points at the source folder itself, which stays inside, so it
    // is stored as a link. An empty m_dereferenced list means the entry is still expected as a
    // link under --dereference. A folder that contains the link, or a dangling target, is refused
    // even then.
    static const std::vector<CLinkCase> cases = {
        {"AbsoluteToAFile", "abs", "@/outside/file.txt", "is absolute", {{"abs", "outside content"}}, nullptr},
        {"ClimbingToAFile", "sub/up", "../../outside/file.txt", "leads out of the folder",
         {{"sub/up", "outside content"}}, nullptr},
        {"ClimbingBehindAName", "odd", "sub/../../outside/file.txt", "leads out of the folder",
         {{"odd", "outside content"}}, nullptr},
        {"AbsoluteToAFolder", "absdir", "@/outside/dir", "is absolute",
         {{"absdir/", ""}, {"absdir/inner.txt", "inner content"}}, nullptr},
        {"AbsoluteToTheSourceItself", "loop", "@/source", "is absolute", {}, "leads back into a folder that contains it"},
        {"ClimbingToAnAncestor", "sub/back", "..", nullptr, {}, nullptr},
        {"AbsoluteAndDangling", "gone", "/nonexistent-sfxpack-target/x", "is absolute", {}, "cannot follow"},
        {"ContainedStaysALink", "sub/ok", "../a.txt", nullptr, {}, nullptr},
    };
    return cases;
}

class PackLinkTest : public ::testing::TestWithParam<CLinkCase> {
protected:
    void SetUp() override {
        const fs::path root = m_scratch.Path();
        // The "outside" tree lies beside the source, so links to it lead out of the packed folder.
        fs::create_directories(root / "outside" / "dir");
        WriteFile(root / "outside" / "file.txt", "outside content");
        WriteFile(root / "outside" / "dir" / "inner.txt", "inner content");
        fs::create_directories(root / "source" / "sub");
        WriteFile(root / "source" / "a.txt", "a");
        WriteFile(root / "stub", kStubBytes);
        std::string target = GetParam().m_szTarget;
        // A leading '@' becomes the scratch root, since absolute targets are only known at run
        // time.
        if (target.starts_with('@')) {
            target = root.string() + target.substr(1);
        }
        // The resolved target is kept to compare with the link text stored in the ZIP.
        m_strTarget = target;
        // The target text is stored exactly as given; a relative target is resolved from the
        // folder that holds the link.
        fs::create_symlink(target, root / "source" / GetParam().m_szLink);
    }

    CRunResult Pack(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--stub", m_scratch / "stub", "-o", m_scratch / "out.run", m_scratch / "source"});
        return RunSfxpack(arguments);
    }

    std::optional<CListedEntry> Find(const std::vector<CListedEntry>& entries, const std::string& name) {
        // Gives a copy of the first entry with exactly this name, or nullopt if there is none.
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const CListedEntry& e) { return e.m_strName == name; });
        return found == entries.end() ? std::nullopt : std::optional(*found);
    }

    CScratchFolder m_scratch;
    std::string m_strTarget;
};

TEST_P(PackLinkTest, RefusedByNameOrStoredAsALinkOrAsWhatItPointsTo) {
    const CLinkCase& testCase = GetParam();
    const std::string linkPath = m_scratch / ("source/" + std::string(testCase.m_szLink));
    // Each case is packed twice, once plain and once with --dereference, into the same out.run
    // path.
    for (const bool dereference : {false, true}) {
        SCOPED_TRACE(dereference ? "--dereference" : "plain");
        const CRunResult result = Pack(dereference ? std::vector<std::string>{"--dereference"} : std::vector<std::string>{});
        const char* refusal = dereference ? testCase.m_szDereferenceRefusal : testCase.m_szRefusal;
        if (refusal != nullptr) {
            EXPECT_EQ(result.m_nExitStatus, 1);
            // A refusal names the link's full path in single quotes and gives its reason, and it
            // must leave no output file behind.
            EXPECT_NE(result.m_strStderr.find("'" + linkPath + "'"), std::string::npos) << result.m_strStderr;
            EXPECT_NE(result.m_strStderr.find(refusal), std::string::npos) << result.m_strStderr;
            if (!dereference) {
                // Only the plain run points the user at --dereference as the way out.
                EXPECT_NE(result.m_strStderr.find("--dereference"), std::string::npos) << result.m_strStderr;
            }
            EXPECT_FALSE(fs::exists(m_scratch.Path() / "out.run"));
            continue;
        }
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        const std::vector<CListedEntry> entries = ListZip(CPackedArchive(m_scratch.Path() / "out.run").Block("ARCHIVE"));
        // The entry stays a link in the plain run, or under --dereference when no replacement
        // entries are expected. Its data is the target text.
        if (!dereference || testCase.m_dereferenced.empty()) {
            const std::optional<CListedEntry> link = Find(entries, testCase.m_szLink);
            ASSERT_TRUE(link.has_value());
            EXPECT_TRUE(link->m_bSymlink);
            EXPECT_EQ(link->m_strData, m_strTarget);
            continue;
        }
        for (const auto& [name, content] : testCase.m_dereferenced) {
            SCOPED_TRACE(name);
            const std::optional<CListedEntry> entry = Find(entries, name);
            ASSERT_TRUE(entry.has_value());
            EXPECT_FALSE(entry->m_bSymlink);
            // A name ending in '/' must be a folder and any other name a regular file, neither of
            // them a link.
            EXPECT_EQ(entry->m_bDirectory, name.ends_with('/'));
            EXPECT_EQ(entry->m_strData, content);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, PackLinkTest, ::testing::ValuesIn(LinkCases()),
                         [](const auto& testCase) { return std::string(testCase.param.m_szName); });

}  // namespace
