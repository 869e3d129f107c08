#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "WizardTestFixture.h"
#include "wizard/PageBase.h"

// Input that comes faster than the wizard answers it: keys pressed twice,
// or while the run page starts its run. Whatever was waiting, the wizard
// judges each input against the state that the messages posted before it
// have left, never lets a run lose its page, and stops a run on a close
// request.
namespace WizardTest {
namespace {

class InputOrder : public CWizardTest {};

// Enter pressed twice on the target directory page (the first page, the
// target exists): the second one meets the run page under way, not the
// directory page's buttons, so it is refused and the run finishes on its
// own page.
TEST_F(InputOrder, DoubleNextOnTheFirstPageRunsOnceAndFinishes) {
    m_ui.Together({CScriptStep::Press(EWizardButton::Next), CScriptStep::Press(EWizardButton::Next)})
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(m_result, ESheetResult::Finished);
    EXPECT_EQ(m_ui.GetActivatedPages(), (std::vector<int>{IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN}));
    EXPECT_EQ(m_ui.GetIgnoredInputs(), std::vector<std::string>{"press Next"});
    EXPECT_EQ(m_ui.GetWaitCursorRuns(), 1);
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty()) << m_ui.LogText();
    EXPECT_EQ(ReadFile(m_target / "docs/guide.txt"), "Guide\n");
}

// Input that arrives while the run pumps messages: (pump, step) pairs.
// Pump 1 is the run's first, before its first entry.
struct CInputDuringRunCase {
    const char* m_pszName;
    std::vector<std::pair<int, CScriptStep>> m_input;
    bool m_bAborted;
    int m_nRestartAtPump = 0; // a Restart command queued during the run
};

class InputDuringRun : public InputOrder, public testing::WithParamInterface<CInputDuringRunCase> {};

// Back, Next and Finish never get through during a run, however they were
// queued, and no second run starts inside the first; a close request stops
// the run (message 207) and leaves the wizard open on the run page.
TEST_P(InputDuringRun, NeitherLeavesThePageNorStartsAnotherRun) {
    const CInputDuringRunCase& row = GetParam();
    for (const auto& [nPump, step] : row.m_input) {
        m_ui.AtPump(nPump, step);
    }
    if (row.m_nRestartAtPump != 0) {
        m_ui.AtPump(row.m_nRestartAtPump, CScriptStep::Call([this] {
                        m_pWizard->GetPageInSlot(CMainWnd::SlotRun)->PostCommand(IDC_RUN_RESTART);
                    }));
    }
    m_ui.Press(EWizardButton::Next);
    if (row.m_bAborted) {
        m_ui.Answer(ButtonId::Ok).Close();
    } else {
        m_ui.Press(EWizardButton::Finish);
    }
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(m_result, row.m_bAborted ? ESheetResult::Cancelled : ESheetResult::Finished);
    const std::vector<int> expectedPages = row.m_bAborted
                                               ? std::vector<int>{IDD_PAGE_DIR, IDD_PAGE_RUN}
                                               : std::vector<int>{IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN};
    EXPECT_EQ(m_ui.GetActivatedPages(), expectedPages) << m_ui.LogText();
    EXPECT_EQ(m_ui.GetWaitCursorRuns(), 1);
    EXPECT_EQ(CountStatus("Reading the archive"), row.m_bAborted ? 0 : 1);
    EXPECT_EQ(MessageTexts(), row.m_bAborted ? std::vector<std::string>{Message(IDS_ERR_ABORTED)}
                                             : std::vector<std::string>{});
    // Stopped before its first entry, or complete.
    EXPECT_EQ(fs::exists(m_target / "readme.txt"), !row.m_bAborted);
}

const CInputDuringRunCase kInputDuringRun[] = {
    {"BackThenEscape", {{1, CScriptStep::Press(EWizardButton::Back)}, {1, CScriptStep::Close()}}, true},
    {"BackThenNext", {{1, CScriptStep::Press(EWizardButton::Back)}, {1, CScriptStep::Press(EWizardButton::Next)}},
     false},
    {"NextInALaterPump", {{2, CScriptStep::Press(EWizardButton::Next)}}, false},
    {"BackInALaterPump", {{3, CScriptStep::Press(EWizardButton::Back)}}, false},
    {"RestartQueuedDuringTheRun", {}, false, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, InputDuringRun, testing::ValuesIn(kInputDuringRun), CCaseName());

// A close request in the first pump of a run that then fails before its
// first entry (no payload) is not lost: the run reports the abort.
TEST_F(InputOrder, CloseInTheFirstPumpOfARunThatFailsEarlyIsAnAbort) {
    m_bWithArchive = false;
    m_ui.AtPump(1, CScriptStep::Close());
    m_ui.Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Call([this] {
            const auto& page = m_ui.GetSnapshots().back();
            EXPECT_EQ(page.m_nTemplateId, IDD_PAGE_RUN);
            EXPECT_EQ(page.m_nButtons, WizardButton::Back);
            EXPECT_TRUE(page.Find(IDC_RUN_RESTART)->m_bVisible);
        })
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(m_result, ESheetResult::Cancelled);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message(IDS_ERR_ABORTED)});
}

} // namespace
} // namespace WizardTest
