// The copy of the licence text that a run writes before any entry.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

const std::string kLicence = "Licence terms\r\nSecond line\r\n";

class ExtractionLicenceTest : public CEngineTest {
public:
    ExtractionLicenceTest() {
        theProject.DeployLicenseFile = 1;
        theProject.LicenseText = kLicence;
    }
};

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
    EXPECT_FALSE(Exists(m_outside / "escaped.txt"));
}

INSTANTIATE_TEST_SUITE_P(Paths, LicencePathTest,
                         testing::Values(CLicencePathCase{"LICENSE.txt", "LICENSE.txt"},
                                         CLicencePathCase{"docs\\legal\\eula.txt", "docs/legal/eula.txt"},
                                         CLicencePathCase{"docs/eula.txt", "docs/eula.txt"},
                                         CLicencePathCase{"/tmp/escaped.txt", "license.txt"},
                                         CLicencePathCase{"\\escaped.txt", "license.txt"},
                                         CLicencePathCase{"C:\\escaped.txt", "license.txt"},
                                         CLicencePathCase{"../escaped.txt", "license.txt"},
                                         CLicencePathCase{"docs\\..\\..\\escaped.txt", "license.txt"}));

TEST_F(ExtractionLicenceTest, IsWrittenBeforeTheEntriesThatThenMeetItAsExisting) {
    SetArchive(CZipBuilder().File("LICENSE.txt", "archive's copy"));
    theProject.DeployLicensePath = "LICENSE.txt";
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
    WriteFile(At("eula.txt"), "changed by the user, and longer than the licence text itself");

    NextRun();
    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(ReadFile(At("eula.txt")), kLicence);
}

TEST_F(ExtractionLicenceTest, IsNotWrittenThroughALink) {
    SetArchive(CZipBuilder());
    theProject.DeployLicensePath = "eula.txt";
    const fs::path victim = m_outside / "victim.txt";
    WriteFile(victim, "keep");
    fs::create_symlink(victim, At("eula.txt"));

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("reading the archive"));
    EXPECT_EQ(ReadFile(victim), "keep");
}

}  // namespace
