/*
 * Tests drive a wizard sheet of three recording pages through a scripted front end that feeds
 * presses, clicks, typing, calls and close requests into the modal loop. Each test queues its
 * script first, then calls DoModal, which runs until Finish or a close and returns how it ended.
 * Afterwards it compares the logged notices, activated pages, ignored inputs and button states
 * with what it expects. The fixture adds the pages in order and gives each a set-active hook that
 * posts buttons from its position. ExpectCleanScript checks that the script raised no errors and
 * was used up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "ui/DataExchange.h"
#include "ui/UiContext.h"
#include "ui/WizardPage.h"
#include "ui/WizardSheet.h"
#include "ui/scripted/ScriptedFrontEnd.h"

namespace {

using Events = std::vector<std::string>;

// A page that writes every notice it gets into a shared list, so a test can
// check their order, and whose answers a test can set.
class CTestPage : public CWizardPage {
public:
    // The page keeps a reference to the shared list, so the list must outlive it; the fixture
    // declares m_events before the pages, so it is built first and destroyed last.
    CTestPage(int nTemplateId, Events& events) : CWizardPage(nTemplateId), m_events(events) {}

    // The base runs first, so its work (the reactivation test shows controls reloaded from the
    // fields) is done before the entry is logged and the hook can post buttons.
    bool OnSetActive() override {
        const bool bResult = CWizardPage::OnSetActive();
        Log("active");
        if (m_onSetActive) {
            m_onSetActive();
        }
        return bResult;
    }
    // The entry is logged before the base is called, so it appears whatever the base answers.
    bool OnKillActive() override {
        Log("kill");
        return CWizardPage::OnKillActive();
    }
    int OnWizardBack() override {
        Log("back");
        return m_nBackAnswer;
    }
    int OnWizardNext() override {
        Log("next");
        return m_nNextAnswer;
    }
    bool OnWizardFinish() override {
        Log("finish");
        return m_bFinishAnswer;
    }
    void OnCancel() override { Log("cancel"); }

    // As the refusal test shows, 0 moves to the neighbouring page in order, -1 refuses and keeps
    // the page, and a template id jumps to that page.
    int m_nBackAnswer = 0;
    int m_nNextAnswer = 0;
    // True lets the sheet end as Finished; false keeps the last page open.
    bool m_bFinishAnswer = true;
    std::function<void()> m_onSetActive;
    // Called by DoDataExchange when set; with none set, the page exchanges no data.
    std::function<void(CDataExchange&)> m_exchange;

protected:
    bool OnInitDialog() override {
        Log("init");
        return CWizardPage::OnInitDialog();
    }
    void DoDataExchange(CDataExchange& dx) override {
        if (m_exchange) {
            m_exchange(dx);
        }
    }

private:
    // Entries read "<template id> <notice>", for example "131 back".
    void Log(const std::string& what) { m_events.push_back(std::to_string(GetTemplateId()) + " " + what); }

    Events& m_events;
};

class CTestSheet : public CWizardSheet {
public:
    // Counts every question so tests can check how many close requests reached the hook; false
    // keeps the wizard open.
    bool CanClose() override {
        ++m_nCloseQuestions;
        return m_bCanClose;
    }
    bool m_bCanClose = true;
    int m_nCloseQuestions = 0;
};

class WizardSheetTest : public ::testing::Test {
protected:
    // Pages are added in declaration order, so their indexes are 0, 1 and 2.
    WizardSheetTest() {
        for (CTestPage* pPage : {&m_first, &m_second, &m_third}) {
            m_sheet.AddPage(*pPage);
        }
        // Buttons as a page position gives them.
        for (CTestPage* pPage : {&m_first, &m_second, &m_third}) {
            // With three pages, index 0 gets Next, index 1 Next and Back, and index 2 Finish and
            // Back; the buttons are posted, so they take effect after the activation handler.
            pPage->m_onSetActive = [this, pPage] {
                const int nIndex = m_sheet.GetPageIndex(pPage);
                std::uint32_t nButtons = nIndex == m_sheet.GetPageCount() - 1 ? WizardButton::Finish
                                                                              : WizardButton::Next;
                if (nIndex != 0) {
                    nButtons |= WizardButton::Back;
                }
                m_sheet.PostWizardButtons(nButtons);
            };
        }
    }

    void ExpectCleanScript() {
        EXPECT_TRUE(m_fe.GetErrors().empty()) << m_fe.LogText();
        EXPECT_TRUE(m_fe.IsScriptDone()) << m_fe.LogText();
    }

    // Members are built in declaration order: m_fe before m_ui, which takes it by reference, and
    // the sheet last, so it is destroyed first.
    CScriptedFrontEnd m_fe;
    CUiContext m_ui{m_fe};
    Events m_events;
    CTestPage m_first{IDD_PAGE_PWD, m_events};
    CTestPage m_second{IDD_PAGE_DIR, m_events};
    CTestPage m_third{IDD_PAGE_FIN, m_events};
    CTestSheet m_sheet;
};

TEST_F(WizardSheetTest, PagesRunInOrderWithNoticesBeforeLeavingAndInitOnlyOnce) {
    m_fe.Press(EWizardButton::Next).Press(EWizardButton::Back).Press(EWizardButton::Next)
        .Press(EWizardButton::Next).Press(EWizardButton::Finish);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    ExpectCleanScript();
    // 129 is initialised once although it is activated three times, and each kill comes after the
    // page's answer and before the next page's init.
    const Events expected = {
        "129 init", "129 active",
        "129 next", "129 kill", "131 init", "131 active",
        "131 back", "131 kill", "129 active",
        "129 next", "129 kill", "131 active",
        "131 next", "131 kill", "133 init", "133 active",
        "133 finish", "133 kill",
    };
    EXPECT_EQ(m_events, expected);
    EXPECT_EQ(m_fe.GetActivatedPages(), (std::vector<int>{129, 131, 129, 131, 133}));
    // The windows go with the modal run.
    EXPECT_FALSE(m_first.IsCreated());
    EXPECT_FALSE(m_third.IsCreated());
}

TEST_F(WizardSheetTest, ButtonsFollowThePagePositionAndHiddenOrDisabledOnesAreIgnored) {
    m_fe.Call([this] {
            EXPECT_FALSE(m_sheet.IsButtonEnabled(EWizardButton::Back));
            EXPECT_TRUE(m_sheet.IsButtonShown(EWizardButton::Next));
            EXPECT_FALSE(m_sheet.IsButtonShown(EWizardButton::Finish));
        })
        .Press(EWizardButton::Back)   // disabled on the first page
        .Press(EWizardButton::Finish) // not shown before the last page
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Next) // the last page shows Finish instead
        .Call([this] {
            EXPECT_TRUE(m_sheet.IsButtonShown(EWizardButton::Finish));
            EXPECT_FALSE(m_sheet.IsButtonShown(EWizardButton::Next));
            EXPECT_TRUE(m_sheet.IsButtonEnabled(EWizardButton::Back));
        })
        .Press(EWizardButton::Finish);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    ExpectCleanScript();
    // The third ignored input is the Next on the last page, where Next is hidden.
    EXPECT_EQ(m_fe.GetIgnoredInputs(), (std::vector<std::string>{"press Back", "press Finish", "press Next"}));
}

TEST_F(WizardSheetTest, PostedButtonsArriveAfterTheHandlerInOrderAndTheLastOneWins) {
    // This replaces the fixture's position hook for the first page, so only these three changes
    // are made.
    m_first.m_onSetActive = [this] {
        m_sheet.PostWizardButtons(WizardButton::Next | WizardButton::Back);
        m_sheet.PostWizardButtons(WizardButton::Back);
        m_sheet.SetWizardButtons(WizardButton::Finish);
        // Sent: in force at once; posted: not yet.
        EXPECT_EQ(m_sheet.GetWizardButtons(), WizardButton::Finish);
    };
    // Once the handler returns, the posted changes apply in posting order, Back last, which is why
    // the state here is Back while the recorded states run Finish, Next|Back, Back.
    m_fe.Call([this] { EXPECT_EQ(m_sheet.GetWizardButtons(), WizardButton::Back); }).Close();
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    const auto& states = m_fe.GetButtonStates();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].m_nButtons, WizardButton::Finish);
    EXPECT_EQ(states[1].m_nButtons, WizardButton::Next | WizardButton::Back);
    EXPECT_EQ(states[2].m_nButtons, WizardButton::Back);
}

TEST_F(WizardSheetTest, RefusedNoticesKeepThePageWithoutLeavingIt) {
    m_first.m_nNextAnswer = -1;
    m_second.m_nBackAnswer = -1;
    m_third.m_bFinishAnswer = false;
    // Next is refused and no kill is logged; the jump then skips 131; Finish is refused; Back on
    // 133 goes to the page before it in order, 131, not to the page it came from; 131 refuses
    // Back; the close cancels on 131.
    m_fe.Press(EWizardButton::Next)
        .Call([this] { m_first.m_nNextAnswer = IDD_PAGE_FIN; }) // a jump by template id
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Finish)
        .Press(EWizardButton::Back)
        .Press(EWizardButton::Back)
        .Call([this] { EXPECT_EQ(m_sheet.GetActivePage(), &m_second); })
        .Close();
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    // Refused notices still count as handled input, so nothing is listed as ignored.
    EXPECT_TRUE(m_fe.GetIgnoredInputs().empty()) << m_fe.LogText();
    const Events expected = {
        "129 init", "129 active", "129 next",                         // refused: no kill
        "129 next", "129 kill",   "133 init", "133 active",           // jumped
        "133 finish",                                                 // refused: no kill
        "133 back", "133 kill",   "131 init", "131 active", "131 back", // refused: no kill
        "131 cancel",
    };
    EXPECT_EQ(m_events, expected);
}

TEST_F(WizardSheetTest, FailedValidationKeepsThePageAndFocusesTheLastExchangedControl) {
    std::string strTarget;
    std::int32_t nOverwrite = 0;
    // On save, the target is saved before the check, so a failure after both leaves nOverwrite at
    // 1 and the focus on the last exchanged control.
    m_second.m_exchange = [&](CDataExchange& dx) {
        DDX_Text(dx, IDC_DIR_TARGET, strTarget);
        DDX_Check(dx, IDC_DIR_OVERWRITE, nOverwrite);
        if (dx.m_bSaveAndValidate && strTarget.empty()) {
            dx.Fail();
        }
    };
    // Next from 129 reaches 131; the second Next saves an empty target and fails; once text is
    // typed, Next moves on to 133.
    m_fe.Press(EWizardButton::Next)
        .Click(IDC_DIR_OVERWRITE)
        .Press(EWizardButton::Next)
        .Call([&] {
            EXPECT_EQ(m_sheet.GetActivePage(), &m_second);
            EXPECT_EQ(m_second.GetFocusId(), IDC_DIR_OVERWRITE);
            EXPECT_EQ(nOverwrite, 1); // saved before the check failed
        })
        .Press(EWizardButton::Back) // Back also validates: this page refuses it
        .Type(IDC_DIR_TARGET, "/opt/x")
        .Press(EWizardButton::Next)
        .Close();
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    EXPECT_EQ(strTarget, "/opt/x");
    EXPECT_EQ(m_fe.GetActivatedPages(), (std::vector<int>{129, 131, 133}));
}

TEST_F(WizardSheetTest, ReactivationReloadsControlsFromTheFields) {
    std::string strPassword = "start";
    m_first.m_exchange = [&](CDataExchange& dx) { DDX_Text(dx, IDC_PWD_PASSWORD, strPassword); };
    // Typing changes only the control; going Back reactivates the page, which loads the changed
    // field into the control over the typed text.
    m_fe.Call([this] { EXPECT_EQ(m_first.GetItemText(IDC_PWD_PASSWORD), "start"); })
        .Type(IDC_PWD_PASSWORD, "typed")
        .Press(EWizardButton::Next)
        .Call([&] { strPassword = "changed by the page"; })
        .Press(EWizardButton::Back)
        .Call([this] { EXPECT_EQ(m_first.GetItemText(IDC_PWD_PASSWORD), "changed by the page"); })
        .Close();
    m_sheet.DoModal();
    ExpectCleanScript();
}

TEST_F(WizardSheetTest, CloseRequestsAskTheHookAndARefusalKeepsTheWizardOpen) {
    m_sheet.m_bCanClose = false;
    // The hook is asked three times: the first close and the enabled Cancel are refused, the
    // disabled Cancel never asks, and the final close is allowed.
    m_fe.Close()
        .Press(EWizardButton::Cancel)
        .Call([this] {
            EXPECT_TRUE(m_sheet.IsRunning());
            m_sheet.EnableCancel(false);
        })
        .Press(EWizardButton::Cancel) // disabled: never asks
        .Call([this] { m_sheet.m_bCanClose = true; })
        .Close(); // the close box works even with Cancel disabled
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    EXPECT_EQ(m_sheet.m_nCloseQuestions, 3);
    EXPECT_EQ(m_fe.GetIgnoredInputs(), (std::vector<std::string>{"close", "press Cancel", "press Cancel"}));
}

TEST_F(WizardSheetTest, PostedCommandsRunAfterTheCurrentHandlerInPostingOrder) {
    m_second.MapCommand(IDC_DIR_BROWSE, [this] {
        m_second.PostCommand(IDC_DIR_OVERWRITE);
        m_second.PostCommand(IDC_DIR_TARGET);
        m_events.push_back("handler done");
    });
    m_second.MapCommand(IDC_DIR_OVERWRITE, [this] { m_events.push_back("posted 1022"); });
    m_second.MapCommand(IDC_DIR_TARGET, [this] { m_events.push_back("posted 1011"); });
    m_fe.Press(EWizardButton::Next).Click(IDC_DIR_BROWSE).Close();
    m_sheet.DoModal();
    ExpectCleanScript();
    ASSERT_GE(m_events.size(), 3u);
    // The range stops one short of the end to leave out the last entry, the cancel notice logged
    // by the closing step.
    const Events tail(m_events.end() - 4, m_events.end() - 1);
    EXPECT_EQ(tail, (Events{"handler done", "posted 1022", "posted 1011"}));
}

// A long handler that pumps between steps, as an extraction does: posted
// messages and injected input arrive inside it, and a close request refused
// by the hook is how the user stops it.
TEST_F(WizardSheetTest, PumpingInsideAHandlerDeliversPostedMessagesAndCloseRequests) {
    int nSteps = 0;
    // The handler blanks the buttons and pumps until the first close question, capped at 100 steps
    // so the test cannot hang.
    m_second.MapCommand(IDC_DIR_BROWSE, [&] {
        m_sheet.m_bCanClose = false;
        m_sheet.PostWizardButtons(WizardButton::None);
        while (m_sheet.m_nCloseQuestions == 0 && nSteps < 100) {
            ++nSteps;
            GetUi().PumpMessages();
            if (nSteps == 1) {
                EXPECT_EQ(m_sheet.GetWizardButtons(), WizardButton::None);
            }
        }
        m_sheet.m_bCanClose = true;
    });
    m_fe.Press(EWizardButton::Next).Click(IDC_DIR_BROWSE).Close();
    // Both steps are injected at the fifth pump: the close asks the hook once, which ends the loop
    // at five steps, and Back meets the blanked buttons and is ignored; the final close is the
    // second question.
    m_fe.AtPump(5, CScriptStep::Close());
    m_fe.AtPump(5, CScriptStep::Press(EWizardButton::Back)); // disabled during the work
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    EXPECT_EQ(nSteps, 5);
    EXPECT_EQ(m_sheet.m_nCloseQuestions, 2);
    EXPECT_EQ(m_fe.GetIgnoredInputs(), (std::vector<std::string>{"close", "press Back"}));
}

// Two inputs waiting together (keys pressed faster than the wizard
// answers): the second one meets the buttons that the page activated by
// the first has posted, not the stale ones of the page before.
TEST_F(WizardSheetTest, InputWaitingTogetherMeetsWhatThePreviousInputPosted) {
    // The second Next is handled only after this post applies, so it meets Back alone and is
    // ignored, leaving the sheet on the second page.
    m_second.m_onSetActive = [this] { m_sheet.PostWizardButtons(WizardButton::Back); };
    m_fe.Together({CScriptStep::Press(EWizardButton::Next), CScriptStep::Press(EWizardButton::Next)})
        .Call([this] { EXPECT_EQ(m_sheet.GetActivePage(), &m_second); })
        .Close();
    m_sheet.DoModal();
    ExpectCleanScript();
    EXPECT_EQ(m_fe.GetActivatedPages(), (std::vector<int>{IDD_PAGE_PWD, IDD_PAGE_DIR}));
    EXPECT_EQ(m_fe.GetIgnoredInputs(), std::vector<std::string>{"press Next"});
}

// A pump runs what was posted before it reads input; and while the sheet
// is working, Back, Next and Finish are refused whatever their flags, and
// only close requests reach the hook.
TEST_F(WizardSheetTest, PumpRunsPostedMessagesBeforeInputAndWorkLocksTheButtons) {
    // At the first pump the posted None applies before the injected Back, so Back is ignored; at
    // the second, SetWorking refuses Next although it was posted as enabled, and the close reaches
    // the hook, which refuses it.
    m_second.MapCommand(IDC_DIR_BROWSE, [this] {
        m_sheet.m_bCanClose = false;
        m_sheet.PostWizardButtons(WizardButton::None);
        GetUi().PumpMessages();
        m_sheet.PostWizardButtons(WizardButton::Back | WizardButton::Next);
        m_sheet.SetWorking(true);
        GetUi().PumpMessages();
        EXPECT_FALSE(m_sheet.IsButtonEnabled(EWizardButton::Back));
        EXPECT_TRUE(m_sheet.IsButtonEnabled(EWizardButton::Cancel));
        m_sheet.SetWorking(false);
        m_sheet.m_bCanClose = true;
    });
    m_fe.AtPump(1, CScriptStep::Press(EWizardButton::Back));
    m_fe.AtPump(2, CScriptStep::Press(EWizardButton::Next));
    m_fe.AtPump(2, CScriptStep::Close());
    m_fe.Press(EWizardButton::Next)
        .Click(IDC_DIR_BROWSE)
        .Call([this] { EXPECT_TRUE(m_sheet.IsButtonEnabled(EWizardButton::Next)); })
        .Close();
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ExpectCleanScript();
    // After the modal run ends, no page is active, so the index is -1.
    EXPECT_EQ(m_sheet.GetActiveIndex(), -1);
    EXPECT_EQ(m_fe.GetActivatedPages(), (std::vector<int>{IDD_PAGE_PWD, IDD_PAGE_DIR}));
    EXPECT_EQ(m_fe.GetIgnoredInputs(), (std::vector<std::string>{"press Back", "press Next", "close"}));
    EXPECT_EQ(m_sheet.m_nCloseQuestions, 2);
}

TEST_F(WizardSheetTest, AScriptThatRunsOutCancelsTheWizardInsteadOfHanging) {
    // After Next reaches 131 the script is empty; the front end records an error and cancels
    // instead of waiting, so the last entry is the second page's cancel.
    m_fe.Press(EWizardButton::Next);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    ASSERT_EQ(m_fe.GetErrors().size(), 1u);
    EXPECT_NE(m_fe.GetErrors()[0].find("ran out"), std::string::npos);
    EXPECT_EQ(m_events.back(), "131 cancel");
}

TEST_F(WizardSheetTest, TitleBarShowsThePageTitleElseTheCaption) {
    // The first page has no title, so the caption shows; the second page's title replaces it.
    m_sheet.SetCaption("Corvadex");
    m_second.SetPageTitle("Demo Setup");
    m_fe.Call([this] { EXPECT_EQ(m_sheet.GetWindowTitle(), "Corvadex"); })
        .Press(EWizardButton::Next)
        .Call([this] { EXPECT_EQ(m_sheet.GetWindowTitle(), "Demo Setup"); })
        .Close();
    m_sheet.DoModal();
    ExpectCleanScript();
    ASSERT_EQ(m_fe.GetSnapshots().size(), 2u);
    EXPECT_EQ(m_fe.GetSnapshots()[1].m_strTitle, "Demo Setup");
}

} // namespace
