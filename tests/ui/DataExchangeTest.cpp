/*
 * Tests dialog data exchange and user input on windows driven by a scripted front end. CTestWindow
 * lets each test plug in its own exchange, and the fixture creates the license and
 * target-directory pages in SetUp. TakeInput makes a page the open modal window, which user input
 * requires. UpdateData(false) copies variables into controls, and UpdateData(true) copies them
 * back, returning false when the exchange fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "resources/ResourceIds.h"
#include "ui/DataExchange.h"
#include "ui/DialogWindow.h"
#include "ui/UiContext.h"
#include "ui/scripted/ScriptedFrontEnd.h"

namespace {

// A window whose data exchange a test supplies; it takes input as if it
// were the open modal window.
class CTestWindow : public CDialogWindow {
public:
    explicit CTestWindow(int nTemplateId) : CDialogWindow(nTemplateId) {}
    // If left empty, the window's exchange does nothing.
    std::function<void(CDataExchange&)> m_exchange;

protected:
    void DoDataExchange(CDataExchange& dx) override {
        if (m_exchange) {
            m_exchange(dx);
        }
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_lic.Create();
        m_dir.Create();
    }
    // Until a window is pushed here, UserClick and UserType on it return false.
    void TakeInput(const CDialogWindow& window) { m_ui.PushModal(&window); }

    CScriptedFrontEnd m_fe;
    CUiContext m_ui{m_fe};
    CTestWindow m_lic{IDD_PAGE_LIC};
    CTestWindow m_dir{IDD_PAGE_DIR};
};

// nChoice is the index of the checked button within the group, so 1 loads with Decline checked.
// Clicking Accept unchecks Decline and runs the mapped command once, and saving then gives 0.
// GetRadioGroup, called with either member, returns the whole group in order.
TEST_F(DataExchangeTest, RadioGroupLoadsSavesAndAClickUnchecksTheOtherButton) {
    int nChoice = 1;
    m_lic.m_exchange = [&](CDataExchange& dx) { DDX_Radio(dx, IDC_LIC_ACCEPT, nChoice); };
    ASSERT_TRUE(m_lic.UpdateData(false));
    EXPECT_FALSE(m_lic.IsItemChecked(IDC_LIC_ACCEPT));
    EXPECT_TRUE(m_lic.IsItemChecked(IDC_LIC_DECLINE));

    int nClicks = 0;
    m_lic.MapCommand(IDC_LIC_ACCEPT, [&] { ++nClicks; });
    TakeInput(m_lic);
    ASSERT_TRUE(m_lic.UserClick(IDC_LIC_ACCEPT));
    EXPECT_TRUE(m_lic.IsItemChecked(IDC_LIC_ACCEPT));
    EXPECT_FALSE(m_lic.IsItemChecked(IDC_LIC_DECLINE));
    EXPECT_EQ(nClicks, 1);
    ASSERT_TRUE(m_lic.UpdateData(true));
    EXPECT_EQ(nChoice, 0);
    EXPECT_EQ(m_lic.GetRadioGroup(IDC_LIC_DECLINE), (std::vector<int>{IDC_LIC_ACCEPT, IDC_LIC_DECLINE}));
}

// Loading checks the box because nOverwrite is 1. A user click toggles it off, so saving writes 0
// alongside the typed path.
TEST_F(DataExchangeTest, CheckBoxAndTextExchangeInBothDirections) {
    std::string strTarget = "/home/u/Demo";
    std::int32_t nOverwrite = 1;
    m_dir.m_exchange = [&](CDataExchange& dx) {
        DDX_Text(dx, IDC_DIR_TARGET, strTarget);
        DDX_Check(dx, IDC_DIR_OVERWRITE, nOverwrite);
    };
    ASSERT_TRUE(m_dir.UpdateData(false));
    EXPECT_EQ(m_dir.GetItemText(IDC_DIR_TARGET), "/home/u/Demo");
    EXPECT_TRUE(m_dir.IsItemChecked(IDC_DIR_OVERWRITE));

    TakeInput(m_dir);
    ASSERT_TRUE(m_dir.UserClick(IDC_DIR_OVERWRITE)); // a check box toggles itself
    ASSERT_TRUE(m_dir.UserType(IDC_DIR_TARGET, "/opt/demo"));
    ASSERT_TRUE(m_dir.UpdateData(true));
    EXPECT_EQ(strTarget, "/opt/demo");
    EXPECT_EQ(nOverwrite, 0);
}

// After a failure the focus moves to the last control exchanged before Fail. Here that is the
// check box, exchanged after the edit, not the Browse button that had the focus.
TEST_F(DataExchangeTest, AFailedValidationFocusesTheLastExchangedControl) {
    std::string strTarget;
    std::int32_t nOverwrite = 0;
    m_dir.m_exchange = [&](CDataExchange& dx) {
        DDX_Text(dx, IDC_DIR_TARGET, strTarget);
        DDX_Check(dx, IDC_DIR_OVERWRITE, nOverwrite);
        dx.Fail();
    };
    m_dir.SetItemFocus(IDC_DIR_BROWSE);
    EXPECT_FALSE(m_dir.UpdateData(true));
    EXPECT_EQ(m_dir.GetFocusId(), IDC_DIR_OVERWRITE);

    // A failure before any exchange leaves the focus where it was.
    m_dir.SetItemFocus(IDC_DIR_BROWSE);
    m_dir.m_exchange = [](CDataExchange& dx) { dx.Fail(); };
    EXPECT_FALSE(m_dir.UpdateData(true));
    EXPECT_EQ(m_dir.GetFocusId(), IDC_DIR_BROWSE);
}

// An id that is not in the template makes UpdateData throw CLogicError instead of returning false.
TEST_F(DataExchangeTest, ExchangeWithAMissingControlIsAProgrammingError) {
    std::string strText;
    m_dir.m_exchange = [&](CDataExchange& dx) { DDX_Text(dx, 4242, strText); };
    EXPECT_THROW(m_dir.UpdateData(true), CLogicError);
}

// The typed "/a" and the set "/b" count as two changes, and the static's new text fires nothing,
// giving 2. Still, all three texts reach the front end in order, with "/a" first. Typing also
// moved the focus to the edit.
TEST_F(DataExchangeTest, EditTextChangesRaiseTheChangeEventWhetherTypedOrSet) {
    int nChanges = 0;
    m_dir.MapChange(IDC_DIR_TARGET, [&] { ++nChanges; });
    m_dir.MapChange(IDC_DIR_VERDICT, [&] { ++nChanges; }); // a static has no change event
    TakeInput(m_dir);
    ASSERT_TRUE(m_dir.UserType(IDC_DIR_TARGET, "/a"));
    m_dir.SetItemText(IDC_DIR_TARGET, "/b");
    m_dir.SetItemText(IDC_DIR_VERDICT, "OK");
    EXPECT_EQ(nChanges, 2);
    EXPECT_EQ(m_dir.GetFocusId(), IDC_DIR_TARGET);
    // The front-end heard of every text.
    ASSERT_EQ(m_fe.GetTextChanges().size(), 3u);
    EXPECT_EQ(m_fe.GetTextChanges()[1].m_strText, "/b");
    EXPECT_EQ(m_fe.GetTextChanges()[2].m_nControlId, IDC_DIR_VERDICT);
}

// A click is refused unless the window is taking input and the control is both shown and enabled.
// Only the last click runs the command, so nCommands ends at 1.
TEST_F(DataExchangeTest, InputThatTheWindowCannotTakeIsRefused) {
    int nCommands = 0;
    m_dir.MapCommand(IDC_DIR_BROWSE, [&] { ++nCommands; });
    EXPECT_FALSE(m_dir.UserClick(IDC_DIR_BROWSE)); // not the open modal window
    TakeInput(m_dir);
    m_dir.ShowItem(IDC_DIR_BROWSE, false);
    EXPECT_FALSE(m_dir.UserClick(IDC_DIR_BROWSE));
    m_dir.ShowItem(IDC_DIR_BROWSE, true);
    m_dir.EnableItem(IDC_DIR_BROWSE, false);
    EXPECT_FALSE(m_dir.UserClick(IDC_DIR_BROWSE));
    m_dir.EnableItem(IDC_DIR_BROWSE, true);
    EXPECT_TRUE(m_dir.UserClick(IDC_DIR_BROWSE));
    EXPECT_EQ(nCommands, 1);

    EXPECT_FALSE(m_dir.UserType(IDC_DIR_REQUIRED, "x")); // read-only
    EXPECT_FALSE(m_dir.UserType(IDC_DIR_BROWSE, "x"));   // not an edit
    EXPECT_FALSE(m_dir.UserClick(IDC_DIR_TARGET));       // edits take text, not clicks
    EXPECT_FALSE(m_dir.UserClick(4242));
    // The refused typing left the read-only edit empty.
    EXPECT_EQ(m_dir.GetItemText(IDC_DIR_REQUIRED), "");

    EXPECT_TRUE(m_dir.UserFocus(IDC_DIR_OVERWRITE));
    EXPECT_FALSE(m_dir.UserFocus(IDC_DIR_VERDICT)); // a static takes no focus
    EXPECT_EQ(m_dir.GetFocusId(), IDC_DIR_OVERWRITE);
}

// Destroying the focused control resets the focus to 0. After that, setting its text is ignored,
// reading it gives "", and the control list starts with IDC_SUBTITLE.
TEST_F(DataExchangeTest, ADestroyedControlIsGoneForEveryOperation) {
    m_dir.SetItemFocus(IDC_TITLE);
    m_dir.DestroyItem(IDC_TITLE);
    EXPECT_FALSE(m_dir.HasItem(IDC_TITLE));
    EXPECT_EQ(m_dir.GetFocusId(), 0);
    m_dir.SetItemText(IDC_TITLE, "x");
    EXPECT_EQ(m_dir.GetItemText(IDC_TITLE), "");
    EXPECT_EQ(m_dir.GetControls().front().GetId(), IDC_SUBTITLE);
}

TEST_F(DataExchangeTest, ProgressPositionStaysInsideItsRange) {
    CTestWindow run(IDD_PAGE_RUN);
    CProgressCtrl progress;
    run.m_exchange = [&](CDataExchange& dx) { DDX_Control(dx, IDC_RUN_PROGRESS, progress); };
    run.Create();
    ASSERT_TRUE(progress.IsBound());
    progress.SetRange32(0, 10);
    progress.SetPos(4);
    EXPECT_EQ(run.GetItem(IDC_RUN_PROGRESS)->GetProgressPos(), 4);
    progress.SetPos(11);
    EXPECT_EQ(run.GetItem(IDC_RUN_PROGRESS)->GetProgressPos(), 10);
    progress.SetRange32(0, 3);
    EXPECT_EQ(run.GetItem(IDC_RUN_PROGRESS)->GetProgressUpper(), 3);
    EXPECT_EQ(run.GetItem(IDC_RUN_PROGRESS)->GetProgressPos(), 3);
    progress.SetPos(-1);
    EXPECT_EQ(run.GetItem(IDC_RUN_PROGRESS)->GetProgressPos(), 0);
}

// ModifyItemStyle removes no bits and adds PathEllipsis on the live control only; the template's
// style bits stay as they were.
TEST_F(DataExchangeTest, StylesChangeAtRunTimeWithoutTouchingTheTemplate) {
    CTestWindow run(IDD_PAGE_RUN);
    run.Create();
    run.ModifyItemStyle(IDC_RUN_STATUS, 0, ControlStyle::PathEllipsis);
    EXPECT_TRUE(run.GetItem(IDC_RUN_STATUS)->HasStyle(ControlStyle::PathEllipsis));
    EXPECT_EQ(run.GetItem(IDC_RUN_STATUS)->GetTemplate().m_nStyle & ControlStyle::PathEllipsis, 0u);
    // The window starts focused on its first control that takes input.
    CTestWindow pwd(IDD_PAGE_PWD);
    pwd.Create();
    EXPECT_EQ(pwd.GetFocusId(), IDC_PWD_PASSWORD);
}

} // namespace
