/*
 * Tests message boxes, modal dialogs, the folder chooser and the wait cursor against a scripted
 * front end. Tests queue answers on m_fe before the call that asks, and each box, dialog or folder
 * request takes the next answer in order. The front end records what was shown, the inputs it
 * ignored, and an error for each prompt the script did not expect. A missing or unfitting answer
 * still returns a value, the one that makes the asker stop.
 */
#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/MessageBox.h"
#include "ui/ModalDialog.h"
#include "ui/UiContext.h"
#include "ui/scripted/ScriptedFrontEnd.h"

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    CScriptedFrontEnd m_fe;
    CUiContext m_ui{m_fe};
};

// All four answers are queued before the first box, so the boxes take them in the order of the
// cases. The caption comes from SetAppName, and the default button is recorded as passed, 0
// included.
TEST_F(MessageBoxTest, AnswersComeBackAndTheBoxIsRecordedAsAsked) {
    struct CCase {
        EMessageBoxButtons m_eButtons;
        EMessageBoxIcon m_eIcon;
        int m_nDefault;
        int m_nAnswer;
    };
    const CCase cases[] = {
        {EMessageBoxButtons::Ok, EMessageBoxIcon::Stop, 0, ButtonId::Ok},
        {EMessageBoxButtons::YesNo, EMessageBoxIcon::None, ButtonId::No, ButtonId::Yes},
        {EMessageBoxButtons::YesNo, EMessageBoxIcon::None, ButtonId::Yes, ButtonId::No},
        {EMessageBoxButtons::AbortRetryIgnore, EMessageBoxIcon::Exclamation, 0, ButtonId::Retry},
    };
    m_ui.SetAppName("Demo Setup");
    for (const CCase& c : cases) {
        m_fe.Answer(c.m_nAnswer);
    }
    for (const CCase& c : cases) {
        EXPECT_EQ(m_ui.ShowMessageBox(GetResourceString(IDS_ASK_CREATE_DIR), c.m_eButtons, c.m_eIcon, c.m_nDefault),
                  c.m_nAnswer);
    }
    EXPECT_TRUE(m_fe.GetErrors().empty()) << m_fe.LogText();
    ASSERT_EQ(m_fe.GetMessageBoxes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CMessageBox& box = m_fe.GetMessageBoxes()[i].m_box;
        EXPECT_EQ(box.m_strText, "The target directory does not exist. Do you want to create it?");
        EXPECT_EQ(box.m_strCaption, "Demo Setup");
        EXPECT_EQ(box.m_eButtons, cases[i].m_eButtons);
        EXPECT_EQ(box.m_eIcon, cases[i].m_eIcon);
        EXPECT_EQ(box.m_nDefaultButton, cases[i].m_nDefault);
    }
}

// A default of 0, or of a button the box does not have, falls back to the first button, so Retry
// on a Yes/No box gives Yes. Escape answers Ok on an Ok box and 0 on the other boxes here. The
// ampersand marks the mnemonic of Yes.
TEST(MessageBox, DefaultAndEscapeAnswersFollowTheButtons) {
    struct CCase {
        EMessageBoxButtons m_eButtons;
        int m_nDefault;
        int m_nExpectedDefault;
        int m_nExpectedEscape;
    };
    const CCase cases[] = {
        {EMessageBoxButtons::Ok, 0, ButtonId::Ok, ButtonId::Ok},
        {EMessageBoxButtons::YesNo, 0, ButtonId::Yes, 0},
        {EMessageBoxButtons::YesNo, ButtonId::No, ButtonId::No, 0},
        {EMessageBoxButtons::YesNo, ButtonId::Retry, ButtonId::Yes, 0}, // not one of its buttons
        {EMessageBoxButtons::AbortRetryIgnore, ButtonId::Ignore, ButtonId::Ignore, 0},
    };
    for (const CCase& c : cases) {
        CMessageBox box;
        box.m_eButtons = c.m_eButtons;
        box.m_nDefaultButton = c.m_nDefault;
        EXPECT_EQ(box.GetDefaultButton(), c.m_nExpectedDefault);
        EXPECT_EQ(box.GetEscapeResult(), c.m_nExpectedEscape);
    }
    EXPECT_EQ(GetButtonText(ButtonId::Yes), "&Yes");
    EXPECT_EQ(GetButtonText(ButtonId::Ok), "OK");
}

// With nothing scripted, each box gets Ok, No or Abort in turn, yet only one error is recorded
// across the three boxes.
TEST_F(MessageBoxTest, AnUnscriptedBoxIsAnErrorAndGetsTheAnswerThatStopsTheAsker) {
    const std::pair<EMessageBoxButtons, int> cases[] = {
        {EMessageBoxButtons::Ok, ButtonId::Ok},
        {EMessageBoxButtons::YesNo, ButtonId::No},
        {EMessageBoxButtons::AbortRetryIgnore, ButtonId::Abort},
    };
    for (const auto& [eButtons, nExpected] : cases) {
        EXPECT_EQ(m_ui.ShowMessageBox("?", eButtons, EMessageBoxIcon::Question), nExpected);
    }
    EXPECT_EQ(m_fe.GetErrors().size(), 1u); // the first mismatch drops the rest of the script
}

// Retry is not a button of a Yes/No box, so the box gets No and one error is logged.
TEST_F(MessageBoxTest, AnAnswerTheBoxDoesNotOfferIsAnError) {
    m_fe.Answer(ButtonId::Retry);
    EXPECT_EQ(m_ui.ShowMessageBox("?", EMessageBoxButtons::YesNo, EMessageBoxIcon::None), ButtonId::No);
    ASSERT_EQ(m_fe.GetErrors().size(), 1u);
}

// The overwrite prompt as a page would use it: every answer button ends the
// dialog with its own number, and it reopens where the user left it.
class COverwritePrompt : public CModalDialog {
public:
    // Every answer button maps to EndDialog with its own id, so DoModal returns the id of the
    // button that was clicked.
    COverwritePrompt() : CModalDialog(IDD_OVERWRITE) {
        for (int nId : {IDC_OVW_YES, IDC_OVW_YES_TO_ALL, IDC_OVW_SKIP, IDC_OVW_SKIP_ALL}) {
            MapCommand(nId, [this, nId] { EndDialog(nId); });
        }
    }
    std::string m_strText;
    // Set by OnDestroy, and empty until the dialog has been shown once.
    CRect m_rcLast;

protected:
    // The base setup runs first. The saved rectangle is applied only once one exists, so the first
    // showing keeps the template's position.
    bool OnInitDialog() override {
        CModalDialog::OnInitDialog();
        if (!m_rcLast.IsEmpty()) {
            MoveWindow(m_rcLast);
        }
        SetItemText(IDC_OVW_TEXT, m_strText);
        return true;
    }
    void OnDestroy() override { m_rcLast = GetWindowRect(); }
};

// The script serves three DoModal calls in order. The first moves the window, has its click on the
// static ignored (recorded as "click 1025") and ends on Yes to All. The second checks that the
// rectangle saved on destroy was restored, then closes, which ends as Cancel. The third clicks the
// Cancel button.
TEST_F(MessageBoxTest, ModalDialogEndsWithTheClickedButtonAndEscapeIsCancel) {
    COverwritePrompt prompt;
    prompt.m_strText = FormatResourceString(IDS_ASK_OVERWRITE, "a.txt");
    const CRect rcMoved{40, 50, 540, 200};
    m_fe.Call([&] { prompt.UserMoved(rcMoved); })
        .Click(IDC_OVW_TEXT) // a static is not a button
        .Click(IDC_OVW_YES_TO_ALL)
        .Call([&] { EXPECT_EQ(prompt.GetWindowRect(), rcMoved); })
        .Close()
        .Click(IDC_OVW_CANCEL);
    EXPECT_EQ(prompt.DoModal(), IDC_OVW_YES_TO_ALL);
    EXPECT_EQ(prompt.DoModal(), ButtonId::Cancel);
    EXPECT_EQ(prompt.DoModal(), ButtonId::Cancel);
    EXPECT_TRUE(m_fe.GetErrors().empty()) << m_fe.LogText();
    EXPECT_TRUE(m_fe.IsScriptDone());
    ASSERT_EQ(m_fe.GetDialogs().size(), 3u);
    const auto* pText = m_fe.GetDialogs()[0].Find(IDC_OVW_TEXT);
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->m_strText, "The destination file 'a.txt' already exists.\n\nOverwrite this file?");
    EXPECT_EQ(m_fe.GetDialogs()[0].m_strTitle, "Overwrite?");
    // The focus starts on Yes, the first control of the template.
    EXPECT_EQ(m_fe.GetSnapshots()[0].m_nFocusId, IDC_OVW_YES);
    EXPECT_EQ(m_fe.GetIgnoredInputs(), (std::vector<std::string>{"click 1025"}));
}

// With an empty script the dialog ends as Cancel with one error, and it is destroyed by the time
// DoModal returns.
TEST_F(MessageBoxTest, AModalDialogWhoseScriptRunsOutEndsAsCancel) {
    COverwritePrompt prompt;
    EXPECT_EQ(prompt.DoModal(), ButtonId::Cancel);
    EXPECT_EQ(m_fe.GetErrors().size(), 1u);
    EXPECT_FALSE(prompt.IsCreated());
}

TEST_F(MessageBoxTest, FolderChooserReturnsTheScriptedChoiceOrNothing) {
    // A nullopt entry stands for the user cancelling the chooser.
    m_fe.Folder("/opt/demo").Folder(std::nullopt);
    EXPECT_EQ(m_ui.ChooseFolder("Select Target Directory", "/opt"), "/opt/demo");
    EXPECT_EQ(m_ui.ChooseFolder("Select Target Directory", "/"), std::nullopt);
    EXPECT_TRUE(m_fe.GetErrors().empty());
    ASSERT_EQ(m_fe.GetFolderRequests().size(), 2u);
    EXPECT_EQ(m_fe.GetFolderRequests()[0].m_strInitialPath, "/opt");
}

// Nested wait cursors count as one run; the front end turns the cursor off only when the outer one
// ends.
TEST_F(MessageBoxTest, WaitCursorNestsAndTheFrontEndSeesOneRun) {
    {
        CWaitCursor outer;
        CWaitCursor inner;
        EXPECT_TRUE(m_fe.IsWaitCursor());
    }
    EXPECT_FALSE(m_fe.IsWaitCursor());
    EXPECT_EQ(m_fe.GetWaitCursorRuns(), 1);
    m_ui.EndWaitCursor(); // unbalanced: ignored
    EXPECT_FALSE(m_ui.IsWaitCursor());
}

} // namespace
