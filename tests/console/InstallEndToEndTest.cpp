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
#include "TextCount.h"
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
// A file of the "many" archive, half-way, that a test puts in the way.
constexpr const char* kFileInTheWay = "file150.txt";
constexpr const char* kOverwriteAction = "Action (y = Yes, a = Yes to All, s = Skip, k = Skip All, c = Cancel): ";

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

    void Pack(std::vector<std::string> options, const std::string& source = "src",
              const std::string& strTitle = "Demo Setup") {
        std::vector<std::string> argv{SFX_PACK_PATH, "--stub", SFX_WIZARD_PATH, "--title", strTitle};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-o", (m_root / "setup").string(), (m_root / source).string()});
        std::string strOutput;
        ASSERT_EQ(RunToEnd(argv, strOutput), 0) << strOutput;
    }

    // The archive as a program, with the stand-in xdg-open first on PATH;
    // `changed` replaces variables ("NAME=value").
    CChildProcess Start(const std::vector<std::string>& changed = {}) const {
        std::vector<std::string> environment = ConsoleEnvironment((m_root / "fakebin").string());
        for (const std::string& strSetting : changed) {
            const std::string strName = strSetting.substr(0, strSetting.find('=') + 1);
            std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(strName); });
            environment.push_back(strSetting);
        }
        return CChildProcess({(m_root / "setup").string()}, environment);
    }

    // Runs the archive with these answers; returns its exit status.
    int Install(const std::string& strAnswers, const std::vector<std::string>& changed = {}) {
        CChildProcess child = Start(changed);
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
    // After "Wrong password." Enter does not keep the wrong one.
    EXPECT_THAT(m_strOutput, Not(HasSubstr("[unchanged]")));
    EXPECT_EQ(CountOf(m_strOutput, "Terms of use."), c.m_bLicence ? 1U : 0U) << m_strOutput;
    EXPECT_THAT(m_strOutput, Not(HasSubstr("s3cret")));
    if (c.m_bForcedTarget) {
        EXPECT_THAT(m_strOutput, HasSubstr("Target Directory: " + Target().string() + "\n"));
    }
    // The last page says where the files went.
    const std::size_t nFinished = m_strOutput.find(kFinished);
    ASSERT_NE(nFinished, std::string::npos);
    EXPECT_THAT(m_strOutput.substr(nFinished), HasSubstr("Target Directory: " + Target().string() + "\n"));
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
    EXPECT_THAT(m_strOutput, HasSubstr("Action (c = Cancel, r = Re-answer): \nPlease answer"));
    EXPECT_THAT(m_strOutput, Not(HasSubstr("Select Target Directory")));
    EXPECT_FALSE(fs::exists(Target()));
}

// Enter keeps "do not accept"; the choice's number at the action prompt
// then accepts, without going Back and Next.
TEST_F(InstallEndToEndTest, DeclinedLicenceIsMendedByItsNumberAtTheActionPrompt) {
    Pack({"--licence", (m_root / "licence.txt").string(), "--target-dir", Target().string()});
    EXPECT_EQ(Install("\n1\n\n" + DirectoryAnswers("") + "\n"), CSfxApp::ExitFinished) << m_strOutput;
    EXPECT_THAT(m_strOutput, HasSubstr("Action (c = Cancel, r = Re-answer): 1\n"));
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));
}

// "~/" is the home directory, as in a shell; "~" of a user who does not
// exist stays as typed and is refused as relative.
TEST_F(InstallEndToEndTest, TildeInTheTypedDirectoryIsTheHomeDirectory) {
    Pack({"--target-dir", (m_root / "proposed").string()});
    const std::vector<std::string> home{"HOME=" + m_root.string()};
    EXPECT_EQ(Install("~no-such-user-here/out\n\n\n~/out\n\n\n\n\n", home), CSfxApp::ExitFinished)
        << m_strOutput;
    EXPECT_THAT(m_strOutput, HasSubstr("The target directory path must not be relative."));
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));
    EXPECT_FALSE(fs::exists(m_root / "proposed"));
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

// Without a program that opens files, the offer to open the auto-run file
// starts unchecked: Enter then opens nothing and shows no failure.
TEST_F(InstallEndToEndTest, AutoRunStartsUncheckedWhenNothingCanOpenIt) {
    Pack({"--target-dir", Target().string(), "--autorun", "readme.txt"});
    fs::create_directories(m_root / "emptybin");
    EXPECT_EQ(Install("\n\n\n\n\n\n", {"PATH=" + (m_root / "emptybin").string()}), CSfxApp::ExitFinished);
    EXPECT_THAT(m_strOutput, HasSubstr("Open AutoRun File (readme.txt) [y/N]: \n"));
    EXPECT_THAT(m_strOutput, Not(HasSubstr("Could not open")));
    EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));
}

TEST_F(InstallEndToEndTest, CtrlCDuringTheRunAbortsItAndTheWizardStaysOnTheRunPage) {
    for (int i = 0; i < kManyFiles; ++i) {
        WriteFile(m_root / "many" / ("file" + std::to_string(i) + ".txt"), "x");
    }
    Pack({"--target-dir", Target().string()}, "many");
    // A file in the way holds the run at its question, in the middle of
    // the entries, until the test has sent the signal.
    WriteFile(Target() / kFileInTheWay, "x");
    CChildProcess child = Start();
    child.WriteInput("\n\n\n");
    ASSERT_TRUE(child.ReadUntil(kOverwriteAction)) << child.GetOutput();
    child.Signal(SIGINT);
    // Yes; after the abort the run page offers Restart; the end of input cancels.
    child.WriteInputAndClose("y\n");
    EXPECT_EQ(child.Wait(), CSfxApp::ExitCancelled);
    const std::string& strOutput = child.GetOutput();
    EXPECT_THAT(strOutput, HasSubstr(kAborted));
    EXPECT_THAT(strOutput, HasSubstr("Action (r = Restart!, b = Back, c = Cancel): \n"));
    EXPECT_THAT(strOutput, Not(HasSubstr(kFinished)));
    EXPECT_LT(TreeOf(Target()).size(), static_cast<std::size_t>(kManyFiles));
}

// The end of the answers on the finish page, after a complete extraction,
// is Finish: the archive is extracted, and the auto-run file opens only
// when the archive forces it (the user could have declined it).
TEST_F(InstallEndToEndTest, EndOfInputOnTheFinishPageFinishes) {
    for (const bool bForced : {false, true}) {
        std::vector<std::string> options{"--target-dir", Target().string(), "--autorun", "readme.txt"};
        if (bForced) {
            options.emplace_back("--autorun-forced");
        }
        Pack(options);
        fs::remove_all(Target());
        fs::remove(m_root / "opened.txt");
        // Directory, overwrite, Next, create it; nothing for the finish page.
        EXPECT_EQ(Install("\n\n\n\n"), CSfxApp::ExitFinished) << m_strOutput;
        EXPECT_EQ(TreeOf(Target()), TreeOf(m_root / "src"));
        EXPECT_EQ(Opened(), bForced ? (Target() / "readme.txt").string() + "\n" : "") << m_strOutput;
    }
}

// A script out of step by one line: its empty answer lands on the
// overwrite prompt, whose default overwrites. Without a terminal that is
// refused; the end of the script then cancels, and the user's file stays.
TEST_F(InstallEndToEndTest, EmptyPipedAnswerNeverOverwritesAFile) {
    Pack({"--target-dir", Target().string()});
    WriteFile(Target() / "readme.txt", "edited by the user\n");
    EXPECT_EQ(Install("\n\n\n\n\n\n"), CSfxApp::ExitCancelled);
    EXPECT_EQ(ReadFile(Target() / "readme.txt"), "edited by the user\n");
    EXPECT_THAT(m_strOutput, HasSubstr("Action (y = Yes, a = Yes to All, s = Skip, k = Skip All, c = Cancel): \n"
                                       "Please answer"));
    EXPECT_THAT(m_strOutput, HasSubstr(kAborted));
    EXPECT_THAT(m_strOutput, Not(HasSubstr(kFinished)));
}

// Names, the licence and the title come from whoever made the archive:
// their control sequences (screen clearing, window title, bell, CR,
// bidirectional overrides, C1 controls) are shown as escapes, never sent.
TEST_F(InstallEndToEndTest, ControlCharactersOfTheArchiveReachTheTerminalEscaped) {
    // The packer's ZIP library refuses C0 controls in names; C1 and
    // bidirectional controls pass.
    const std::string strName = "evil\xc2\x9b" "2J\xe2\x80\xae" "txt.exe";
    // The only entry: its status is the run's last, which is always drawn.
    WriteFile(m_root / "evil" / strName, "x");
    WriteFile(m_root / "licence.txt", "Terms\x1b[8m hidden\rover \xc2\x9b""31m\nSecond line.\n");
    Pack({"--licence", (m_root / "licence.txt").string(), "--target-dir", Target().string()}, "evil",
         "Demo\x1b[2J\x07Setup");
    EXPECT_EQ(Install("1\n\n\n\n\n\n\n"), CSfxApp::ExitFinished) << m_strOutput;
    EXPECT_TRUE(fs::exists(Target() / strName));
    for (const std::string raw : {"\x1b", "\x07", "\r", "\xe2\x80\xae", "\xc2\x9b"}) {
        EXPECT_EQ(m_strOutput.find(raw), std::string::npos) << ::testing::PrintToString(raw) << "\n" << m_strOutput;
    }
    EXPECT_THAT(m_strOutput, HasSubstr("== Demo\\x1B[2J\\x07Setup =="));
    EXPECT_THAT(m_strOutput, HasSubstr("Terms\\x1B[8m hidden\\x0Dover \\u009B31m\n"));
    EXPECT_THAT(m_strOutput, HasSubstr("Extracting evil\\u009B2J\\u202Etxt.exe\n"));
}

// Output into a closed pipe (`setup | head`) does not kill the program in
// the middle of a file: the run stops after the current entry and the
// wizard ends as cancelled, every file on disk complete.
TEST_F(InstallEndToEndTest, ClosedOutputCancelsAfterTheCurrentEntry) {
    const std::string strContent(8192, 'x');
    for (int i = 0; i < kManyFiles; ++i) {
        WriteFile(m_root / "many" / ("file" + std::to_string(i) + ".txt"), strContent);
    }
    Pack({"--target-dir", Target().string()}, "many");
    // Held at the question of a file in the way until the output is closed.
    WriteFile(Target() / kFileInTheWay, strContent);
    CChildProcess child = Start();
    child.WriteInput("\n\n\n");
    ASSERT_TRUE(child.ReadUntil(kOverwriteAction)) << child.GetOutput();
    child.CloseOutput();
    child.WriteInputAndClose("y\n");
    EXPECT_EQ(child.Wait(), CSfxApp::ExitCancelled);
    const std::map<std::string, std::string> tree = TreeOf(Target());
    EXPECT_LT(tree.size(), static_cast<std::size_t>(kManyFiles));
    for (const auto& [strName, strFile] : tree) {
        EXPECT_EQ(strFile.size(), strContent.size()) << strName;
    }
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
