// The Windows front-end's dialogs against our templates: every control is
// where its template puts it, in dialog units of the dialog's font, with
// the kind and styles it asks for; typing and clicking reach the layer, and
// the layer's changes reach the controls. Needs a display (run under Xvfb
// by tests/windows/robot/wizard-under-wine.sh).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "ui/DialogWindow.h"
#include "ui/FrontEnd.h"
#include "ui/UiContext.h"
#include "ui/win32/NativeDialog.h"

namespace {

// Hands the layer's change notices to the one native dialog under test.
class CForwardingFrontEnd final : public CFrontEnd {
public:
    CNativeDialog* m_pView = nullptr;

    void ShowSheet(CWizardSheet&) override {}
    void HideSheet(CWizardSheet&) override {}
    void ShowDialog(CDialogWindow&) override {}
    void HideDialog(CDialogWindow&) override {}
    void OnSheetChanged(CWizardSheet&, ESheetChange) override {}
    void OnControlChanged(CDialogWindow&, int nControlId, EControlChange change) override {
        if (m_pView != nullptr) {
            m_pView->OnControlChanged(nControlId, change);
        }
    }
    void OnWindowChanged(CDialogWindow&) override {}
    void UpdateNow(CDialogWindow&) override {}
    bool WaitForInput() override { return false; }
    void PollInput() override {}
    int ShowMessageBox(const CMessageBox& box) override { return box.GetDefaultButton(); }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
    void Beep() override {}
    void SetWaitCursor(bool) override {}
};

// One of our windows, created, on top of the modal stack, shown natively.
class CShownWindow {
public:
    explicit CShownWindow(int nTemplateId) : m_ui(m_frontEnd), m_window(nTemplateId) {
        m_shared.m_hInstance = GetModuleHandleW(nullptr);
        m_window.Create();
        m_ui.PushModal(&m_window);
        m_pView = std::make_unique<CNativeDialog>(m_window, m_shared, CNativeDialog::EKind::Dialog, nullptr);
        m_frontEnd.m_pView = m_pView.get();
    }
    ~CShownWindow() {
        m_frontEnd.m_pView = nullptr;
        m_pView.reset();
        m_ui.PopModal(&m_window);
    }
    CShownWindow(const CShownWindow&) = delete;
    CShownWindow& operator=(const CShownWindow&) = delete;

    CDialogWindow& Window() { return m_window; }
    HWND Hwnd() const { return m_pView->GetHwnd(); }
    HWND Item(int nId) const { return GetDlgItem(Hwnd(), nId); }

private:
    CForwardingFrontEnd m_frontEnd;
    CUiContext m_ui;
    CDialogWindow m_window;
    CNativeShared m_shared;
    std::unique_ptr<CNativeDialog> m_pView;
};

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd, buffer, 512);
    return buffer;
}

LONG_PTR StyleOf(HWND hwnd) {
    return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

} // namespace

TEST(NativeDialog, EveryControlSitsWhereItsTemplatePutsIt) {
    for (const CDialogTemplate* pTemplate : AllDialogTemplates()) {
        SCOPED_TRACE(pTemplate->m_nId);
        CShownWindow shown(pTemplate->m_nId);
        ASSERT_NE(shown.Hwnd(), nullptr);
        // The controls were made in template order, which is the order of
        // the dialog's children.
        HWND hChild = GetWindow(shown.Hwnd(), GW_CHILD);
        for (const CControl& control : shown.Window().GetControls()) {
            SCOPED_TRACE(control.GetText());
            ASSERT_NE(hChild, nullptr);
            EXPECT_EQ(static_cast<std::int16_t>(GetDlgCtrlID(hChild)), control.GetId());
            const CControlTemplate& place = control.GetTemplate();
            // The dialog manager converts position and size each on its own.
            RECT expected{place.m_nX, place.m_nY, place.m_nWidth, place.m_nHeight};
            MapDialogRect(shown.Hwnd(), &expected);
            expected.right += expected.left;
            expected.bottom += expected.top;
            RECT actual{};
            GetWindowRect(hChild, &actual);
            MapWindowPoints(nullptr, shown.Hwnd(), reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(actual.left, expected.left);
            EXPECT_EQ(actual.top, expected.top);
            const bool bChoice =
                control.GetKind() == EControlKind::CheckBox || control.GetKind() == EControlKind::RadioButton;
            if (bChoice) { // grown to its text when the system's font needs it
                EXPECT_GE(actual.right, expected.right);
                EXPECT_EQ(actual.bottom, expected.bottom);
            } else if (control.GetKind() != EControlKind::Icon) { // an icon takes its own size
                EXPECT_EQ(actual.right, expected.right);
                EXPECT_EQ(actual.bottom, expected.bottom);
            }
            EXPECT_EQ((StyleOf(hChild) & WS_VISIBLE) != 0, control.IsVisible());
            EXPECT_EQ(IsWindowEnabled(hChild) != FALSE, control.IsEnabled());
            // (The system gives the tab stop of a radio group to its checked button.)
            if (control.GetKind() != EControlKind::RadioButton) {
                EXPECT_EQ((StyleOf(hChild) & WS_TABSTOP) != 0, control.HasStyle(ControlStyle::TabStop));
            }
            hChild = GetWindow(hChild, GW_HWNDNEXT);
        }
        EXPECT_EQ(hChild, nullptr);
    }
}

// At the screen's DPI (the script runs this at 96 and at 144): every
// control inside its window, and the text of every check box and radio
// button within it, so that neither the text nor the focus rectangle
// around it is cut.
TEST(NativeDialog, NoControlOrChoiceTextIsCut) {
    for (const CDialogTemplate* pTemplate : AllDialogTemplates()) {
        SCOPED_TRACE(pTemplate->m_nId);
        CShownWindow shown(pTemplate->m_nId);
        RECT client{};
        GetClientRect(shown.Hwnd(), &client);
        for (HWND hChild = GetWindow(shown.Hwnd(), GW_CHILD); hChild != nullptr;
             hChild = GetWindow(hChild, GW_HWNDNEXT)) {
            SCOPED_TRACE(static_cast<std::int16_t>(GetDlgCtrlID(hChild)));
            RECT rc{};
            GetWindowRect(hChild, &rc);
            MapWindowPoints(nullptr, shown.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
            EXPECT_GE(rc.left, client.left);
            EXPECT_GE(rc.top, client.top);
            EXPECT_LE(rc.right, client.right);
            EXPECT_LE(rc.bottom, client.bottom);
            const LONG_PTR nType = StyleOf(hChild) & BS_TYPEMASK;
            wchar_t className[16] = {};
            GetClassNameW(hChild, className, 16);
            if (lstrcmpiW(className, L"Button") == 0 && (nType == BS_CHECKBOX || nType == BS_AUTORADIOBUTTON)) {
                SIZE ideal{};
                ASSERT_NE(SendMessageW(hChild, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)), FALSE);
                EXPECT_LE(ideal.cx, rc.right - rc.left);
            }
        }
    }
}

TEST(NativeDialog, ControlsHaveTheKindsTheTemplatesAskFor) {
    CShownWindow password(IDD_PAGE_PWD);
    EXPECT_NE(StyleOf(password.Item(IDC_PWD_PASSWORD)) & ES_PASSWORD, 0);
    CShownWindow licence(IDD_PAGE_LIC);
    const LONG_PTR nLicence = StyleOf(licence.Item(IDC_LIC_TEXT));
    EXPECT_NE(nLicence & ES_MULTILINE, 0);
    EXPECT_NE(nLicence & ES_READONLY, 0);
    EXPECT_NE(nLicence & WS_VSCROLL, 0);
    EXPECT_EQ(nLicence & ES_AUTOHSCROLL, 0); // lines wrap
    EXPECT_EQ(StyleOf(licence.Item(IDC_LIC_ACCEPT)) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    CShownWindow run(IDD_PAGE_RUN);
    wchar_t className[64] = {};
    GetClassNameW(run.Item(IDC_RUN_PROGRESS), className, 64);
    EXPECT_STREQ(className, L"msctls_progress32");
    // The status line shows file names: '&' in it is no mnemonic.
    EXPECT_NE(StyleOf(run.Item(IDC_RUN_STATUS)) & SS_NOPREFIX, 0);
    CShownWindow prompt(IDD_OVERWRITE);
    HWND hIcon = GetWindow(prompt.Item(IDC_OVW_TEXT), GW_HWNDNEXT);
    EXPECT_NE(SendMessageW(hIcon, STM_GETICON, 0, 0), 0) << "icon 136 is not loaded";
}

TEST(NativeDialog, TypingAndClickingReachTheLayerAndItsChangesReachTheControls) {
    CShownWindow password(IDD_PAGE_PWD);
    SetWindowTextW(password.Item(IDC_PWD_PASSWORD), L"typed \u00e9");
    EXPECT_EQ(password.Window().GetItemText(IDC_PWD_PASSWORD), "typed \xc3\xa9");
    password.Window().SetItemText(IDC_PWD_PASSWORD, "from the layer");
    EXPECT_EQ(TextOf(password.Item(IDC_PWD_PASSWORD)), L"from the layer");

    CShownWindow licence(IDD_PAGE_LIC);
    SendMessageW(licence.Item(IDC_LIC_ACCEPT), BM_CLICK, 0, 0);
    EXPECT_TRUE(licence.Window().IsItemChecked(IDC_LIC_ACCEPT));
    EXPECT_EQ(SendMessageW(licence.Item(IDC_LIC_ACCEPT), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(licence.Item(IDC_LIC_DECLINE), BM_CLICK, 0, 0);
    EXPECT_FALSE(licence.Window().IsItemChecked(IDC_LIC_ACCEPT));
    EXPECT_EQ(SendMessageW(licence.Item(IDC_LIC_ACCEPT), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(licence.Item(IDC_LIC_DECLINE), BM_GETCHECK, 0, 0), BST_CHECKED);

    CShownWindow run(IDD_PAGE_RUN);
    run.Window().ShowItem(IDC_RUN_RESTART, true);
    EXPECT_NE(StyleOf(run.Item(IDC_RUN_RESTART)) & WS_VISIBLE, 0);
    run.Window().SetProgressRange(IDC_RUN_PROGRESS, 0, 40);
    run.Window().SetProgressPos(IDC_RUN_PROGRESS, 17);
    EXPECT_EQ(SendMessageW(run.Item(IDC_RUN_PROGRESS), PBM_GETPOS, 0, 0), 17);
    EXPECT_EQ(SendMessageW(run.Item(IDC_RUN_PROGRESS), PBM_GETRANGE, FALSE, 0), 40);
    run.Window().DestroyItem(IDC_RUN_HINT);
    EXPECT_EQ(run.Item(IDC_RUN_HINT), nullptr);
}

// Characters typed one by one into an edit that has the focus, as the
// keyboard delivers them (WM_CHAR), each taken by the layer as it comes:
// the layer's echo must not select the text, or the next key replaces it.
// The focus given by the program (a rejected entry) selects the whole text.
TEST(NativeDialog, TypedCharactersAddUpAndTheProgramsFocusSelectsAll) {
    for (const int nTemplate : {IDD_PAGE_PWD, IDD_PAGE_DIR}) {
        const int nEdit = nTemplate == IDD_PAGE_PWD ? IDC_PWD_PASSWORD : IDC_DIR_TARGET;
        SCOPED_TRACE(nTemplate);
        CShownWindow shown(nTemplate);
        ShowWindow(shown.Hwnd(), SW_SHOWNORMAL);
        HWND hEdit = shown.Item(nEdit);
        SetFocus(hEdit);
        ASSERT_EQ(GetFocus(), hEdit);
        for (const wchar_t c : std::wstring(L"ab-\u00e9\u00df")) {
            SendMessageW(hEdit, WM_CHAR, c, 1);
        }
        EXPECT_EQ(TextOf(hEdit), L"ab-\u00e9\u00df");
        EXPECT_EQ(shown.Window().GetItemText(nEdit), "ab-\xc3\xa9\xc3\x9f");
        DWORD nStart = 0;
        DWORD nEnd = 0;
        SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
        EXPECT_EQ(nStart, 5U);
        EXPECT_EQ(nEnd, 5U);

        shown.Window().SetItemFocus(nEdit);
        SendMessageW(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
        EXPECT_EQ(nStart, 0U);
        EXPECT_EQ(nEnd, 5U);
        ShowWindow(shown.Hwnd(), SW_HIDE);
    }
}
