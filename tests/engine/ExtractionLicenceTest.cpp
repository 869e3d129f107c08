// The copy of the licence text that a run writes before any entry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

// The expected copy is compared byte for byte with this text, so its CRLF endings must come out
// unchanged.
const std::string kLicence = "Licence terms\r\nSecond line\r\n";

// Turns on the licence copy with kLicence for every test here; each test still picks its own
// DeployLicensePath.
class ExtractionLicenceTest : public CEngineTest {
public:
    ExtractionLicenceTest() {
        theProject.DeployLicenseFile = 1;
        theProject.LicenseText = kLicence;
    }
};

// The configured deploy path, and the path under the target where the copy is expected to appear.
struct CLicencePathCase {
    const char* m_pszDeployPath;
    const char* m_pszWrittenTo;
};

class LicencePathTest : public ExtractionLicenceTest, public testing::WithParamInterface<CLicencePathCase> {};

TEST_P(LicencePathTest, LandsInsideTheTargetDirectory) {
    SetArchive(CZipBuilder().File("a.txt", "a"));
    theProject.DeployLicensePath = GetParam().m_pszDeployPath;

    Run();

    EXPECT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(At(GetParam().m_pszWrittenTo)), kLicence);
    // No case may write at the path the hostile rows aim for outside the target.
    EXPECT_FALSE(Exists(m_outside / "escaped.txt"));
}

// Relative paths keep their folders, with backslashes read as separators. Absolute, drive-letter
// and climbing paths fall back to license.txt at the target root. For example,
// docs\..\..\escaped.txt climbs back out of docs and then one level above the target.
INSTANTIATE_TEST_SUITE_P(Paths, LicencePathTest,
                         testing::Values(CLicencePathCase{"LICENSE.txt", "LICENSE.txt"},
                                         CLicencePathCase{"docs\\legal\\eula.txt", "docs/legal/eula.txt"},
                                         CLicencePathCase{"docs/eula.txt", "docs/eula.txt"},
                                         CLicencePathCase{"/tmp/escaped.txt", "license.txt"},
                                         CLicencePathCase{"\\escaped.txt", "license.txt"},
                                         CLicencePathCase{"C:\\escaped.txt", "license.txt"},
                                         CLicencePathCase{"../escaped.txt", "license.txt"},
                                         CLicencePathCase{"docs\\..\\..\\escaped.txt", "license.txt"}));

// The licence copy already sits at LICENSE.txt when the archive's own LICENSE.txt arrives, so
// exactly one overwrite question is asked.
TEST_F(ExtractionLicenceTest, IsWrittenBeforeTheEntriesThatThenMeetItAsExisting) {
    SetArchive(CZipBuilder().File("LICENSE.txt", "archive's copy"));
    theProject.DeployLicensePath = "LICENSE.txt";
    // One queued answer for the one expected question; skipping keeps the licence text.
    m_host.m_overwriteAnswers = {CExtractionHost::AnswerSkip};

    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(m_host.m_overwriteQuestions,
              std::vector<std::string>{"The destination file 'LICENSE.txt' already exists.\n\nOverwrite this file?"});
    EXPECT_EQ(ReadFile(At("LICENSE.txt")), kLicence);
}

TEST_F(ExtractionLicenceTest, IsRewrittenOnEveryRun) {
    SetArchive(CZipBuilder());
    theProject.DeployLicensePath = "eula.txt";
    Run();
    // The user's text is longer than the licence, so the exact comparison below fails if any tail
    // of it survives the rewrite.
    WriteFile(At("eula.txt"), "changed by the user, and longer than the licence text itself");

    NextRun();
    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(ReadFile(At("eula.txt")), kLicence);
}

// A link or a hard link at the licence's path may lead to a file outside
// the target directory: the copy takes its place instead of writing into it.
struct CSharedFileCase {
    const char* m_pszName;
    // Creates a link at `at` that leads to victim.
    void (*m_makeLink)(const fs::path& victim, const fs::path& at);
};

class LicenceOverSharedFileTest : public ExtractionLicenceTest, public testing::WithParamInterface<CSharedFileCase> {};

TEST_P(LicenceOverSharedFileTest, ReplacesTheNameAndLeavesTheOtherFile) {
    SetArchive(CZipBuilder());
    theProject.DeployLicensePath = "eula.txt";
    const fs::path victim = m_outside / "victim.txt";
    // The victim's text is longer than the licence, so writing through the link would leave a
    // visible mix of the two.
    WriteFile(victim, "keep this text, which is longer than the licence");
    GetParam().m_makeLink(victim, At("eula.txt"));

    Run();

    EXPECT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(victim), "keep this text, which is longer than the licence");
    // symlink_status does not follow links, so this proves the link itself was replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(At("eula.txt"))));
    EXPECT_EQ(ReadFile(At("eula.txt")), kLicence);
    // Nothing else is left beside it (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(m_target), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LicenceOverSharedFileTest,
    testing::Values(CSharedFileCase{"SymbolicLink", [](const fs::path& victim, const fs::path& at) { fs::create_symlink(victim, at); }},
                    CSharedFileCase{"HardLink", [](const fs::path& victim, const fs::path& at) { fs::create_hard_link(victim, at); }}),
    RowName<CSharedFileCase>);

// A copy that fails is named as what it is, with the system's reason, also
// on a later run, which reads the archive without a status of its own before
// the copy.
TEST_F(ExtractionLicenceTest, ACopyThatFailsIsNamedInTheMessage) {
    SetArchive(CZipBuilder().File("a.txt", "a"));
    theProject.DeployLicensePath = "eula.txt";
    Run();
    ASSERT_TRUE(Succeeded()) << FailureMessage();

    fs::remove(At("eula.txt"));
    // A directory now holds the licence's name, so opening it to write fails with EISDIR on the
    // second run.
    fs::create_directory(At("eula.txt"));
    NextRun();
    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting eula.txt: " + std::string(std::strerror(EISDIR))));
}

// A disk without room for the copy or for its folder.
TEST_F(ExtractionLicenceTest, NoRoomForTheCopyGivesTheSystemsReason) {
    // One copy sits at the root and one needs a folder, so failure is checked both when the file
    // is created and when its folder is created.
    for (const char* path : {"eula.txt", "docs/eula.txt"}) {
        SetArchive(CZipBuilder().File("a.txt", "a"));
        theProject.DeployLicensePath = path;
        m_faults.emplace().FailCreations();

        Run();

        EXPECT_EQ(FailureMessage(), ErrorWhen("extracting " + std::string(path) + ": " + std::strerror(ENOSPC)));
        // The licence is written before any entry, so its failure stops the run before a.txt.
        EXPECT_FALSE(Exists(At("a.txt"))) << path;
        // The faults are cleared and the run advanced so that the next pass starts fresh.
        m_faults.reset();
        NextRun();
    }
}

TEST_F(ExtractionLicenceTest, IsNotWrittenThroughALinkedFolder) {
    SetArchive(CZipBuilder().File("a.txt", "a"));
    theProject.DeployLicensePath = "docs/eula.txt";
    fs::create_directory(m_outside / "elsewhere");
    // docs is a link to a folder outside the target; the run must fail rather than create eula.txt
    // through it.
    fs::create_directory_symlink(m_outside / "elsewhere", At("docs"));

    Run();

    // This message carries no system reason, unlike the failing copies above.
    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting docs/eula.txt"));
    EXPECT_TRUE(fs::is_empty(m_outside / "elsewhere"));
    EXPECT_FALSE(Exists(At("a.txt")));
}

}  // namespace
