#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallTestSupport.h"
#include "wizard/SfxApp.h"

// Whole installations: archives packed by sfxpack run as programs without a
// display, answered through their standard input like a user at a terminal
// or a script would.

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kLoadFailed = "Could not load an archive project (file corrupted?)";
constexpr const char* kAborted = "You have aborted the decompression process.";
constexpr const char* kFinished = "Archive Extracted Successfully.";
constexpr int kManyFiles = 300;

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t nCount = 0;
    for (std::size_t nPos = text.find(part); nPos != std::string::npos; nPos = text.find(part, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}

class InstallEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "sfx-console-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_root = strTemplate;
        WriteFile(m_root / "src/readme.txt", "Read me first.\n");
        WriteFile(m_root / "src/bin/tool.dat", std::string("\0\1\2binary\xff", 10));
        WriteFile(m_root / "src/docs/guide/empty.txt", "");
        fs::create_directories(m_root / "src/data/empty folder");
        WriteFile(m_root / "licence.txt", "Terms of use.\nSecond line.\n");
        WriteFile(m_root / "password.txt", "s3cret\n");
        // The auto-run opener: records its argument.
        WriteFile(m_root / "fakebin/xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (m_root / "opened.txt").string() + "'\n");
        fs::permissions(m_root / "fakebin/xdg-open", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_root); }

    [[nodiscard]] fs::path Target() const { return m_root / "out"; }

    void Pack(std::vector<std::string> options, const std::string& source = "src") {
        std::vector<std::string> argv{SFX_PACK_PATH, "--stub", SFX_WIZARD_PATH, "--title", "Demo Setup"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-o", (m_root / "setup").string(), (m_root / source).string()});
        std::string strOutput;
        ASSERT_EQ(RunToEnd(argv, strOutput), 0) << strOutput;
    }

    CChildProcess Start() const {
        return CChildProcess({(m_root / "setup").string()}, ConsoleEnvironment((m_root / "fakebin").string()));
    }

    // Runs the archive with these answers; returns its exit status.
    int Install(const std::string& strAnswers) {
        CChildProcess child = Start();
        child.WriteInputAndClose(strAnswers);
        const int nStatus = child.Wait();
        m_strOutput = child.GetOutput();
        return nStatus;
    }

    [[nodiscard]] std::string Opened() const { return ReadFile(m_root / "opened.txt"); }

    fs::path m_root;
    std::string m_strOutput;
};

// The answers, page by page, of an archive whose target directory does not
// exist yet: directory (free target only), overwrite, Next, create it (Yes),
// and the finish page's Finish.
std::string DirectoryAnswers(const std::string& strTypedTarget) {
    return strTypedTarget + "\n" + "\n\n\n";
}

struct CShapeCase {
    const char* m_pszName;
    bool m_bPassword;
    bool m_bLicence;
    bool m_bForcedTarget;
};

void PrintTo(const CShapeCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

class InstallShapeTest : public InstallEndToEndTest, public ::testing::WithParamInterface<CShapeCase> {};

TEST_P(InstallShapeTest, PipedAnswersInstallTheTreeAsPacked) {
    const CShapeCase& c = GetParam();
    std::vector<std::string> options;
    std::string strAnswers;
    if (c.m_bPassword) {
        options.insert(options.end(), {"--password-file", (m_root / "password.txt").string()});
        // A wrong password first, then the right one.
        strAnswers += "wrong\n\ns3cret\n\n";
    }
    if (c.m_bLicence) {
        options.insert(options.end(), {"--licence", (m_root / "licence.txt").string()});
        strAnswers += "1\n\n";
    }
    if (c.m_bForcedTarget) {
        options.insert(options.end(), {"--target-dir", Target().string(), "--target-dir-forced"});
        strAnswers += "\n\n\n\n";
    } else {
        options.insert(options.end(), {"--target-dir", (m_root / "proposed").string()});
        strAnswers += DirectoryAnswers(Target().string());
    }
    Pack(options);
    EXPECT_EQ(Install(strAnswers + "\n"), 0);
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src")) << m_strOutput;
    EXPECT_THAT(m_strOutput, HasSubstr(kFinished));
    EXPECT_EQ(CountOf(m_strOutput, "Wrong password."), c.m_bPassword ? 1U : 0U) << m_strOutput;
    EXPECT_EQ(CountOf(m_strOutput, "Terms of use."), c.m_bLicence ? 1U : 0U) << m_strOutput;
    EXPECT_THAT(m_strOutput, Not(HasSubstr("s3cret")));
    if (c.m_bForcedTarget) {
        EXPECT_THAT(m_strOutput, HasSubstr("Target Directory: " + Target().string() + "\n"));
    }
    EXPECT_FALSE(fs::exists(m_root / "proposed"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, InstallShapeTest,
                         ::testing::Values(CShapeCase{"ThreePages", false, false, false},
                                           CShapeCase{"Password", true, false, false},
                                           CShapeCase{"LicenceForcedTarget", false, true, true},
                                           CShapeCase{"PasswordLicenceForcedTarget", true, true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

TEST_F(InstallEndToEndTest, DeclinedLicenceCannotGoOnAndCancelInstallsNothing) {
    Pack({"--licence", (m_root / "licence.txt").string(), "--target-dir", Target().string()});
    // Keep "do not accept"; Enter (Next) is refused; then Cancel.
    EXPECT_EQ(Install("\n\nc\n"), CSfxApp::ExitCancelled);
    EXPECT_THAT(m_strOutput, HasSubstr("Action (c = Cancel): \nPlease answer"));
    EXPECT_THAT(m_strOutput, Not(HasSubstr("Select Target Directory")));
    EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(InstallEndToEndTest, AutoRunOpensTheExtractedFileOnlyWhenLeftChecked) {
    Pack({"--target-dir", Target().string(), "--autorun", "readme.txt"});
    EXPECT_EQ(Install("\n\n\n\nn\n\n"), 0);
    EXPECT_THAT(m_strOutput, HasSubstr("Open AutoRun File (readme.txt) [Y/n]: n\n"));
    EXPECT_EQ(Opened(), "");
    fs::remove_all(Target());
    EXPECT_EQ(Install("\n\n\n\n\n\n"), 0);
    EXPECT_EQ(Opened(), (Target() / "readme.txt").string() + "\n") << m_strOutput;
}

TEST_F(InstallEndToEndTest, CtrlCDuringTheRunAbortsItAndTheWizardStaysOnTheRunPage) {
    // Enough entries that the run outlasts what the output pipe can hold
    // before the test reads on (a line of output each).
    for (int i = 0; i < kManyFiles; ++i) {
        WriteFile(m_root / "many" / ("file" + std::to_string(i) + ".txt"), "x");
    }
    Pack({"--target-dir", Target().string()}, "many");
    CChildProcess child = Start();
    // After the abort the run page offers Restart; the end of input cancels.
    child.WriteInputAndClose("\n\n\n\n");
    ASSERT_TRUE(child.ReadUntil("%  Extracting file")) << child.GetOutput();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(), CSfxApp::ExitCancelled);
    const std::string& strOutput = child.GetOutput();
    EXPECT_THAT(strOutput, HasSubstr(kAborted));
    EXPECT_THAT(strOutput, HasSubstr("Action (r = Restart!, b = Back, c = Cancel): \n"));
    EXPECT_THAT(strOutput, Not(HasSubstr(kFinished)));
    EXPECT_LT(TreeOf(Target()).size(), static_cast<std::size_t>(kManyFiles));
}

TEST_F(InstallEndToEndTest, ProjectThatCannotBeLoadedShowsMessage200AndNoWizard) {
    WriteFile(m_root / "empty", "");
    Pack({"--licence", (m_root / "licence.txt").string(), "--raw", "LICENSE=" + (m_root / "empty").string()});
    EXPECT_EQ(Install("\n\n\n\n\n\n"), CSfxApp::ExitProjectNotLoaded);
    EXPECT_THAT(m_strOutput, HasSubstr(std::string("Error: ") + kLoadFailed + "\n"));
    EXPECT_THAT(m_strOutput, Not(HasSubstr("==")));
    EXPECT_FALSE(fs::exists(Target()));
}

} // namespace
