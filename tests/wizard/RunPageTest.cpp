/*
 * Tests of the wizard's run page, where the archive is extracted. Each test first queues a script
 * on m_ui: presses, clicks, message-box answers, and Call steps that run in place to inspect or
 * change state. RunWizard then builds the resources, loads the project and plays the script
 * through the modal wizard. The tests then check the recorded message boxes, the activated pages,
 * the dialogs and the files under m_target, and ExpectScriptPlayed confirms that every step
 * fitted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "WizardTestFixture.h"

namespace WizardTest {
namespace {

// Builds the expected extraction error by putting the failing step, such as "reading the archive",
// into the IDS_ERR_EXTRACT resource string.
std::string ErrorWhen(const std::string& insert) {
    return FormatResourceString(IDS_ERR_EXTRACT, insert);
}

class RunPage : public CWizardTest {};

// A failed run leaves the page with Restart focused, its hint, and Back;
// Restart then runs again, and this time the payload is there.
TEST_F(RunPage, FailedRunOffersRestart) {
    // Without this flag BuildResources never stores ARCHIVE, so the first run fails at its first
    // step.
    m_bWithArchive = false;
    m_ui.Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Call([this] {
            const auto& page = m_ui.GetSnapshots().back();
            EXPECT_EQ(page.m_nTemplateId, IDD_PAGE_RUN);
            EXPECT_EQ(page.m_nButtons, WizardButton::Back);
            EXPECT_TRUE(page.Find(IDC_RUN_RESTART)->m_bVisible);
            EXPECT_EQ(page.m_nFocusId, IDC_RUN_RESTART);
            EXPECT_TRUE(page.Find(IDC_RUN_HINT)->m_bVisible);
            EXPECT_FALSE(page.Find(IDC_RUN_ABORT)->m_bVisible);
            EXPECT_EQ(page.Find(IDC_RUN_STATUS)->m_strText, "Reading the archive");
            const CDialogWindow& window = *m_pWizard->GetActivePage();
            EXPECT_TRUE(window.GetItem(IDC_RUN_STATUS)->HasStyle(ControlStyle::PathEllipsis));
            // The failed run leaves the bar at position 0 of an upper bound of 1.
            EXPECT_EQ(window.GetItem(IDC_RUN_PROGRESS)->GetProgressUpper(), 1);
            EXPECT_EQ(window.GetItem(IDC_RUN_PROGRESS)->GetProgressPos(), 0);
            EXPECT_FALSE(m_ui.IsWaitCursor());
            // Storing ARCHIVE from inside the script means only the restarted run finds a payload.
            m_resources.Set("ARCHIVE", m_payload.Build());
        })
        .Click(IDC_RUN_RESTART)
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    ASSERT_EQ(m_ui.GetMessageBoxes().size(), 1u);
    const CMessageBox& box = m_ui.GetMessageBoxes().front().m_box;
    EXPECT_EQ(box.m_strText, ErrorWhen("reading the archive"));
    EXPECT_EQ(box.m_eIcon, EMessageBoxIcon::Stop);
    EXPECT_EQ(box.m_eButtons, EMessageBoxButtons::Ok);
    EXPECT_EQ(m_ui.GetActivatedPages(), (std::vector<int>{IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN}));
    // Each of the two runs shows the wait cursor once, and the last check shows that neither run
    // leaves it on.
    EXPECT_EQ(m_ui.GetWaitCursorRuns(), 2);
    EXPECT_FALSE(m_ui.IsWaitCursor());
    EXPECT_EQ(ReadFile(m_target / "docs/guide.txt"), "Guide\n");
}

// Back to the directory page and Next again starts a new run on the
// activation, without reading the payload a second time.
TEST_F(RunPage, BackThenNextRunsAgainWithoutReloading) {
    // A plain file where the archive has the "docs" folder makes the first run fail when it
    // creates that folder, after readme.txt is already written.
    WriteFile(m_target / "docs", "a file where the archive has a folder");
    m_ui.Click(IDC_DIR_OVERWRITE) // the second run meets the first one's files
        .Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Press(EWizardButton::Back)
        .Call([this] { fs::remove(m_target / "docs"); })
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    // The expected message carries the path in lower case, so the test lowercases it byte by byte.
    std::string strDocs = (m_target / "docs").string();
    std::transform(strDocs.begin(), strDocs.end(), strDocs.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{ErrorWhen("creating directory " + strDocs + ": " + std::strerror(ENOTDIR))});
    EXPECT_TRUE(m_ui.GetDialogs().empty());
    EXPECT_EQ(m_ui.GetActivatedPages(),
              (std::vector<int>{IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN}));
    // A single "Reading the archive" across both runs shows that the second run reuses the payload
    // loaded by the first.
    EXPECT_EQ(CountStatus("Reading the archive"), 1);
    // The second run draws its first status, its first entry, at once (the
    // first run's may have waited behind its last one, the failing folder).
    EXPECT_GE(CountStatus("Extracting readme.txt"), 1);
    EXPECT_EQ(ReadFile(m_target / "docs/guide.txt"), "Guide\n");
}

// A close request while files are extracted stops the run before its next
// entry (message 207) and leaves the wizard open; the next one closes it.
// Pump 1 comes before the first entry, pump 2 after it.
class CancelDuringRun : public RunPage, public testing::WithParamInterface<int> {};

TEST_P(CancelDuringRun, StopsTheRunAndKeepsTheWizard) {
    // Queues a close request at the pump given by the parameter. With 1 it comes before readme.txt
    // is written; with 2 it comes after.
    m_ui.AtPump(GetParam(), CScriptStep::Close());
    m_ui.Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Call([this] {
            const auto& page = m_ui.GetSnapshots().back();
            EXPECT_EQ(page.m_nTemplateId, IDD_PAGE_RUN);
            EXPECT_TRUE(page.Find(IDC_RUN_RESTART)->m_bVisible);
        })
        .Press(EWizardButton::Cancel);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(m_result, ESheetResult::Cancelled);
    ASSERT_EQ(m_ui.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(m_ui.GetMessageBoxes().front().m_box.m_strText, Message(IDS_ERR_ABORTED));
    EXPECT_EQ(m_ui.GetMessageBoxes().front().m_box.m_eIcon, EMessageBoxIcon::Stop);
    EXPECT_FALSE(Reached(IDD_PAGE_FIN));
    // Only pump 2 lets readme.txt out before the stop, and with either pump the run never reaches
    // the docs folder.
    EXPECT_EQ(fs::exists(m_target / "readme.txt"), GetParam() > 1);
    EXPECT_FALSE(fs::exists(m_target / "docs"));
}

INSTANTIATE_TEST_SUITE_P(AtPump, CancelDuringRun, testing::Values(1, 2));

struct COverwriteCase {
    const char* m_pszName;
    // Each value answers one overwrite dialog: 0 closes it with the close box, and any other value
    // is the button to click.
    std::vector<int> m_answers; // 0: the close box
    const char* m_pszA;
    const char* m_pszB;
    // True when the answers end the run with IDS_ERR_ABORTED rather than reaching the finish page.
    bool m_bAborted;
};

class ExistingFiles : public RunPage {
protected:
    ExistingFiles() {
        // Replaces the default payload, so that its two files both collide with the old ones
        // written below.
        m_payload = CZipBuilder().File("a.txt", "new a").File("b.txt", "new b");
        WriteFile(m_target / "a.txt", "old a");
        WriteFile(m_target / "b.txt", "old b");
    }
};

class OverwritePrompt : public ExistingFiles, public testing::WithParamInterface<COverwriteCase> {};

TEST_P(OverwritePrompt, AnswersDecideWhatHappensToExistingFiles) {
    const COverwriteCase& row = GetParam();
    m_ui.Press(EWizardButton::Next);
    // "Skip" traces as skip a.txt then Yes for b.txt, which leaves "old a" and "new b" and two
    // dialogs. The "...All" answers settle both files in one dialog.
    for (const int nAnswer : row.m_answers) {
        if (nAnswer == 0) {
            m_ui.Close();
        } else {
            m_ui.Click(nAnswer);
        }
    }
    if (row.m_bAborted) {
        // Acknowledges the aborted message, then closes the wizard that stays open.
        m_ui.Answer(ButtonId::Ok).Close();
    } else {
        m_ui.Press(EWizardButton::Finish);
    }
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(ReadFile(m_target / "a.txt"), row.m_pszA);
    EXPECT_EQ(ReadFile(m_target / "b.txt"), row.m_pszB);
    EXPECT_EQ(Reached(IDD_PAGE_FIN), !row.m_bAborted);
    EXPECT_EQ(MessageTexts(), row.m_bAborted ? std::vector<std::string>{Message(IDS_ERR_ABORTED)}
                                             : std::vector<std::string>{});
    const auto& dialogs = m_ui.GetDialogs();
    // One dialog per scripted answer shows that the "All" answers and the aborting answers
    // suppress any further prompt.
    ASSERT_EQ(dialogs.size(), row.m_answers.size());
    EXPECT_EQ(dialogs.front().m_nTemplateId, IDD_OVERWRITE);
    EXPECT_EQ(dialogs.front().m_strTitle, "Overwrite?");
    EXPECT_EQ(dialogs.front().Find(IDC_OVW_TEXT)->m_strText,
              "The destination file 'a.txt' already exists.\n\nOverwrite this file?");
    EXPECT_EQ(dialogs.front().m_nFocusId, IDC_OVW_YES);
}

const COverwriteCase kAnswers[] = {
    {"Yes", {IDC_OVW_YES, IDC_OVW_YES}, "new a", "new b", false},
    {"YesToAll", {IDC_OVW_YES_TO_ALL}, "new a", "new b", false},
    {"Skip", {IDC_OVW_SKIP, IDC_OVW_YES}, "old a", "new b", false},
    {"SkipAll", {IDC_OVW_SKIP_ALL}, "old a", "old b", false},
    {"Cancel", {IDC_OVW_CANCEL}, "old a", "old b", true},
    {"CloseBox", {0}, "old a", "old b", true},
};

INSTANTIATE_TEST_SUITE_P(Answers, OverwritePrompt, testing::ValuesIn(kAnswers),
                         CCaseName());

TEST_F(ExistingFiles, SecondPromptOpensWhereTheUserLeftThePreviousOne) {
    const CRect left{40, 30, 640, 230};
    // HideDialog reports that the user moved each dialog to this rectangle as it closes.
    m_ui.m_leftAt = left;
    m_ui.Press(EWizardButton::Next).Click(IDC_OVW_SKIP).Click(IDC_OVW_SKIP).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    ASSERT_EQ(m_ui.m_openedAt.size(), 2u);
    // The second dialog (index 1) opens where the first was left.
    EXPECT_EQ(m_ui.m_openedAt[1], left);
}

} // namespace
} // namespace WizardTest
