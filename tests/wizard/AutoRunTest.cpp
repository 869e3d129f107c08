/*
 * Checks the finish page's offer to open a file named by the project once extraction is done, and
 * the system opener that does the opening. Parameterized rows feed settings through AddSettings,
 * play Next and Finish, then compare the check box as first shown with the paths the test opener
 * recorded. Other tests cover input the finish page refuses, a missing opener, the failure
 * message, the target directory field, and the opener that runs the first xdg-open found on PATH.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "WizardTestFixture.h"
#include "wizard/PageFin.h"

namespace WizardTest {
namespace {

// One row: its ';'-separated settings, then the box's expected visibility, check, enabled state
// and caption.
struct CAutoRunCase {
    const char* m_pszName;
    const char* m_pszSettings; // lines of the project
    bool m_bVisible;
    bool m_bChecked;
    bool m_bEnabled;
    const char* m_pszCaption;
};

class FinishPage : public CWizardTest, public testing::WithParamInterface<CAutoRunCase> {
protected:
    // Every test extracts a bin folder holding bin/start.sh, so that file exists after the run and
    // bin/missing.sh does not.
    FinishPage() { m_payload.Directory("bin/").File("bin/start.sh", "#!/bin/sh\n"); }

    // Splits the string on ';' and hands each piece to AddSetting, so "A=1;B=" adds "A=1" and
    // "B=". An empty string or a trailing ';' adds nothing, but ";;" adds an empty piece. On the
    // last piece find gives npos, and substr then takes the rest of the string.
    void AddSettings(const std::string& lines) {
        std::size_t nStart = 0;
        while (nStart < lines.size()) {
            const std::size_t nEnd = lines.find(';', nStart);
            AddSetting(lines.substr(nStart, nEnd - nStart));
            nStart = nEnd == std::string::npos ? lines.size() : nEnd + 1;
        }
    }
};

// The check box follows the auto-run settings, and Finish opens the file
// exactly when the box is checked, shown or not.
TEST_P(FinishPage, AutoRunOfferFollowsTheSettings) {
    const CAutoRunCase& row = GetParam();
    AddSettings(row.m_pszSettings);
    // One Next is enough, because the run page moves on to the finish page by itself; Finish then
    // leaves the finish page.
    m_ui.Press(EWizardButton::Next).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    // The control must exist, since the result is dereferenced.
    const auto& box = *FirstSnapshot(IDD_PAGE_FIN).Find(IDC_FIN_AUTORUN);
    EXPECT_EQ(box.m_bVisible, row.m_bVisible);
    EXPECT_EQ(box.m_bChecked, row.m_bChecked);
    EXPECT_EQ(box.m_bEnabled, row.m_bEnabled);
    EXPECT_EQ(box.m_strText, row.m_pszCaption);
    // The opened path joins the target with a forward slash even in the "Offered" row, whose
    // setting writes bin\start.sh; the caption keeps the text as written.
    const std::vector<std::string> expected =
        row.m_bChecked ? std::vector<std::string>{(m_target / "bin/start.sh").string()} : std::vector<std::string>{};
    EXPECT_EQ(m_opener.m_opened, expected);
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty());
}

// The box needs AutoRun=1 and a file name to show. Hidden alone changes nothing, Forced disables
// the box, and Forced with Hidden hides it but leaves it checked. In the rows without an offer the
// caption keeps %1 unfilled, and a project's own title is shown as written, %1 included.
const CAutoRunCase kAutoRuns[] = {
    {"Off", "AutoRun=0;AutoRunFile=bin\\start.sh", false, false, true, "Open AutoRun File (%1)"},
    {"NoFile", "AutoRun=1;AutoRunFile=", false, false, true, "Open AutoRun File (%1)"},
    {"Offered", "AutoRun=1;AutoRunFile=bin\\start.sh", true, true, true, "Open AutoRun File (bin\\start.sh)"},
    {"HiddenWithoutForced", "AutoRun=1;AutoRunFile=bin/start.sh;AutoRunHidden=1", true, true, true,
     "Open AutoRun File (bin/start.sh)"},
    {"Forced", "AutoRun=1;AutoRunFile=bin/start.sh;AutoRunForced=1", true, true, false,
     "Open AutoRun File (bin/start.sh)"},
    {"ForcedAndHidden", "AutoRun=1;AutoRunFile=bin/start.sh;AutoRunForced=1;AutoRunHidden=1", false, true, false,
     "Open AutoRun File (bin/start.sh)"},
    {"OwnTitle", "AutoRun=1;AutoRunFile=bin/start.sh;AutoRunTitle=Start the 100% demo (%1)", true, true, true,
     "Start the 100% demo (%1)"},
};

INSTANTIATE_TEST_SUITE_P(Settings, FinishPage, testing::ValuesIn(kAutoRuns),
                         CCaseName());

class AutoRun : public FinishPage {};

// The finish page refuses closing, Cancel and Back, logs each one and stays open. Only Finish ends
// the wizard as Finished, and the three refusals give one beep in all.
TEST_F(AutoRun, FinishPageCanOnlyBeLeftWithFinish) {
    m_ui.Press(EWizardButton::Next)
        .Close()
        .Press(EWizardButton::Cancel)
        .Press(EWizardButton::Back)
        .Call([this] { EXPECT_EQ(m_pWizard->GetActivePage()->GetTemplateId(), IDD_PAGE_FIN); })
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_result, ESheetResult::Finished);
    EXPECT_EQ(m_ui.GetBeeps(), 1);
    EXPECT_EQ(m_ui.GetIgnoredInputs(), (std::vector<std::string>{"close", "press Cancel", "press Back"}));
}

// With no program to open files, an offer the user may decline starts
// unchecked, so Finish opens nothing and reports no failure; a forced one
// is still tried.
class AutoRunWithoutOpener : public FinishPage {};

TEST_P(AutoRunWithoutOpener, OnlyTheForcedOfferStaysChecked) {
    // Whether the row is forced is read from its settings text.
    const bool bForced = std::string(GetParam().m_pszSettings).find("AutoRunForced=1") != std::string::npos;
    m_opener.m_bAvailable = false;
    AddSettings(GetParam().m_pszSettings);
    m_ui.Press(EWizardButton::Next).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(FirstSnapshot(IDD_PAGE_FIN).Find(IDC_FIN_AUTORUN)->m_bChecked, bForced);
    // m_opened records each attempt, so the forced row counts one even though no opener is
    // available.
    EXPECT_EQ(m_opener.m_opened.size(), bForced ? 1U : 0U);
}

// The "Offered" and "Forced" rows.
INSTANTIATE_TEST_SUITE_P(Settings, AutoRunWithoutOpener, testing::Values(kAutoRuns[2], kAutoRuns[4]), CCaseName());

// The finish page says where the files went.
TEST_F(AutoRun, FinishPageShowsTheTargetDirectory) {
    m_ui.Press(EWizardButton::Next).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    const auto& field = *FirstSnapshot(IDD_PAGE_FIN).Find(IDC_FIN_TARGET);
    EXPECT_EQ(field.m_strText, m_target.string());
    EXPECT_TRUE(field.m_bVisible);
}

TEST_F(AutoRun, UncheckedBoxOpensNothing) {
    AddSettings("AutoRun=1;AutoRunFile=bin/start.sh");
    m_ui.Press(EWizardButton::Next).Click(IDC_FIN_AUTORUN).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_TRUE(m_opener.m_opened.empty());
}

TEST_F(AutoRun, FolderIsOpenedLikeAFile) {
    AddSettings("AutoRun=1;AutoRunFile=bin");
    m_ui.Press(EWizardButton::Next).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_opener.m_opened, std::vector<std::string>{(m_target / "bin").string()});
}

struct CFailureCase {
    const char* m_pszName;
    const char* m_pszFile;
    bool m_bOpenerStarts;
};

class AutoRunFailure : public FinishPage {};

// A file that is not there, or an opener that cannot be started: message
// 208 names the file as the project writes it, and the wizard still ends.
TEST_F(AutoRunFailure, ShowsMessage208) {
    // Each row resets the opener, its log, the global project and the target directory before
    // playing its own script.
    const CFailureCase kCases[] = {{"missing", "bin/missing.sh", true}, {"opener", "bin/start.sh", false}};
    for (const CFailureCase& row : kCases) {
        SCOPED_TRACE(row.m_pszName);
        CTestFrontEnd script;
        script.Press(EWizardButton::Next).Press(EWizardButton::Finish).Answer(ButtonId::Ok);
        m_opener.m_bStarts = row.m_bOpenerStarts;
        m_opener.m_opened.clear();
        theProject = CArchiveProject();
        fs::remove_all(m_target);
        fs::create_directory(m_target);
        AddSettings(std::string("AutoRun=1;AutoRunFile=") + row.m_pszFile);
        // RunWizard plays m_ui, so the row's script is swapped in for the run and swapped back out
        // to read what it recorded.
        std::swap(m_ui, script);
        ASSERT_TRUE(RunWizard());
        std::swap(m_ui, script);
        EXPECT_TRUE(script.GetErrors().empty()) << script.LogText();
        EXPECT_EQ(m_result, ESheetResult::Finished);
        ASSERT_EQ(script.GetMessageBoxes().size(), 1u);
        const CMessageBox& box = script.GetMessageBoxes().front().m_box;
        // The text names the file as the setting gives it, not its path under the target.
        EXPECT_EQ(box.m_strText, std::string("Could not open the \"Auto Run\" file (") + row.m_pszFile + ").");
        EXPECT_EQ(box.m_eIcon, EMessageBoxIcon::Exclamation);
        EXPECT_EQ(box.m_eButtons, EMessageBoxButtons::Ok);
    }
}

// The system's opener starts xdg-open with the path as its one argument,
// through no shell: a stand-in xdg-open, first on PATH, records what it was
// given.
class SystemShellOpenerTest : public testing::Test {
protected:
    // PATH is saved here and written back in the destructor, so SetPath does not reach later
    // tests; an unset PATH comes back as an empty one.
    SystemShellOpenerTest() {
        const char* pszPath = std::getenv("PATH");
        m_strSavedPath = pszPath != nullptr ? pszPath : "";
    }
    ~SystemShellOpenerTest() override { setenv("PATH", m_strSavedPath.c_str(), 1); }

    void SetPath(const std::string& path) { setenv("PATH", path.c_str(), 1); }

    CTempDirectory m_dir;
    std::string m_strSavedPath;
};

TEST_F(SystemShellOpenerTest, PassesThePathAsOneArgument) {
    const fs::path record = m_dir.Path() / "record";
    const fs::path script = m_dir.Path() / "xdg-open";
    // The script writes its argument count and first argument to a .tmp file, then renames it, so
    // the record appears only once it is complete.
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.string() + ".tmp'\nmv '" +
                          record.string() + ".tmp' '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    // The temp folder comes first, so its xdg-open is the one found; the saved PATH follows so the
    // script can still find mv.
    SetPath(m_dir.Path().string() + ":" + m_strSavedPath);
    // The blank, ';', $(...) and quotes would split the argument or create "injected" if a shell
    // read the path, so the record must show exactly one argument equal to the path.
    const std::string path = (m_dir.Path() / "my file; $(touch injected) 'x'").string();

    // The stand-in exits at once, so the opener has its verdict and the record.
    ASSERT_TRUE(SystemShellOpener().Open(path));
    EXPECT_EQ(ReadFile(record), "1\n" + path + "\n");
    EXPECT_FALSE(fs::exists(m_dir.Path() / "injected"));
}

// Whether anything can open files is whether PATH leads to an executable
// xdg-open file.
TEST_F(SystemShellOpenerTest, IsAvailableOnlyWithAnExecutableXdgOpenOnThePath) {
    // Four folders: one with no xdg-open, one with a non-executable xdg-open file, one with a
    // folder named xdg-open, and one with an executable file. Only a PATH that reaches the last
    // one gives true.
    const fs::path empty = m_dir.Path() / "empty";
    const fs::path plain = m_dir.Path() / "plain";
    const fs::path folder = m_dir.Path() / "folder";
    const fs::path good = m_dir.Path() / "good";
    fs::create_directories(empty);
    WriteFile(plain / "xdg-open", "#!/bin/sh\n");
    fs::permissions(plain / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(folder / "xdg-open");
    WriteFile(good / "xdg-open", "#!/bin/sh\n");
    fs::permissions(good / "xdg-open", fs::perms::owner_all);

    SetPath(empty.string());
    EXPECT_FALSE(SystemShellOpener().IsAvailable());
    SetPath(empty.string() + ":" + plain.string() + ":" + folder.string());
    EXPECT_FALSE(SystemShellOpener().IsAvailable());
    SetPath(empty.string() + ":" + folder.string() + ":" + good.string());
    EXPECT_TRUE(SystemShellOpener().IsAvailable());
}

TEST_F(SystemShellOpenerTest, FailsWhenXdgOpenCannotBeStarted) {
    // PATH holds only the empty temp folder, so no xdg-open can be found.
    SetPath(m_dir.Path().string());
    EXPECT_FALSE(SystemShellOpener().Open("/tmp"));
}

// xdg-open exits with 2 for a missing file and 3 or 4 when nothing could
// open it: the wizard then reports that the file could not be opened.
TEST_F(SystemShellOpenerTest, FailsWhenXdgOpenReportsAFailure) {
    const fs::path script = m_dir.Path() / "xdg-open";
    WriteFile(script, "#!/bin/sh\nexit 4\n");
    fs::permissions(script, fs::perms::owner_all);
    SetPath(m_dir.Path().string() + ":" + m_strSavedPath);
    EXPECT_FALSE(SystemShellOpener().Open("/tmp"));
}

} // namespace
} // namespace WizardTest
