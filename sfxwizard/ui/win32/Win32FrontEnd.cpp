#include "ui/win32/Win32FrontEnd.h"

#include <memory>
#include <vector>

#include "ui/DialogWindow.h"
#include "ui/WizardPage.h"
#include "ui/win32/FolderChooser.h"
#include "ui/win32/NativeDialog.h"
#include "ui/win32/SheetFrame.h"
#include "ui/win32/Win32Ui.h"

namespace {

// A message number that nothing of ours posts.
constexpr UINT kNeverPosted = WM_APP + 0x3FFF;

// The wizard in native windows. The layer runs the modal loops and asks us
// for input: we take the system's messages one at a time (waiting in
// WaitForInput, never in PollInput), and the window procedures turn clicks
// and typing into the layer's User* calls.
class CWin32FrontEnd final : public CFrontEnd {
public:
    CWin32FrontEnd();
    ~CWin32FrontEnd() override;
    CWin32FrontEnd(const CWin32FrontEnd&) = delete;
    CWin32FrontEnd& operator=(const CWin32FrontEnd&) = delete;

    void ShowSheet(CWizardSheet& sheet) override;
    void HideSheet(CWizardSheet& sheet) override;
    void ShowDialog(CDialogWindow& dialog) override;
    void HideDialog(CDialogWindow& dialog) override;

    void OnSheetChanged(CWizardSheet& sheet, ESheetChange change) override;
    void OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) override;
    void OnWindowChanged(CDialogWindow& window) override;
    void UpdateNow(CDialogWindow& window) override;

    bool WaitForInput() override;
    void PollInput() override;

    int ShowMessageBox(const CMessageBox& box) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialPath) override;
    void Beep() override;
    void SetWaitCursor(bool bWait) override;

private:
    [[nodiscard]] CNativeDialog* FindView(const CDialogWindow& window) const;
    void ShowActivePage();
    // The window that owns a new message box or dialog: the open dialog,
    // else the sheet; nullptr before the wizard shows.
    [[nodiscard]] HWND TopWindow() const;
    // One message of the queue: keyboard navigation of the top window first
    // (Tab, mnemonics, Enter, Escape), else translated and dispatched.
    void Dispatch(MSG& msg);

    CNativeShared m_shared;
    CWizardSheet* m_pSheet = nullptr;
    std::unique_ptr<CSheetFrame> m_pFrame;
    // The windows of the pages shown so far, and the open modal dialogs,
    // innermost last: a few each.
    using CViews = std::vector<std::pair<const CDialogWindow*, std::unique_ptr<CNativeDialog>>>;
    static CNativeDialog* FindIn(const CViews& views, const CDialogWindow& window);

    CViews m_pages;
    CViews m_dialogs;
};

CWin32FrontEnd::CWin32FrontEnd() {
    m_shared.m_hInstance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

CWin32FrontEnd::~CWin32FrontEnd() {
    m_dialogs.clear();
    m_pages.clear();
    m_pFrame.reset();
    if (m_shared.m_hTitleFont != nullptr) {
        DeleteObject(m_shared.m_hTitleFont);
    }
}

CNativeDialog* CWin32FrontEnd::FindIn(const CViews& views, const CDialogWindow& window) {
    for (const auto& [pWindow, pView] : views) {
        if (pWindow == &window) {
            return pView.get();
        }
    }
    return nullptr;
}

CNativeDialog* CWin32FrontEnd::FindView(const CDialogWindow& window) const {
    CNativeDialog* pView = FindIn(m_pages, window);
    return pView != nullptr ? pView : FindIn(m_dialogs, window);
}

HWND CWin32FrontEnd::TopWindow() const {
    if (!m_dialogs.empty() && m_dialogs.back().second->GetHwnd() != nullptr) {
        return m_dialogs.back().second->GetHwnd();
    }
    return m_pFrame ? m_pFrame->GetHwnd() : nullptr;
}

void CWin32FrontEnd::ShowSheet(CWizardSheet& sheet) {
    m_pSheet = &sheet;
    m_pFrame = std::make_unique<CSheetFrame>(sheet, m_shared);
}

void CWin32FrontEnd::HideSheet(CWizardSheet& sheet) {
    if (&sheet != m_pSheet) {
        return;
    }
    m_pages.clear();
    m_pFrame.reset();
    m_pSheet = nullptr;
}

void CWin32FrontEnd::ShowActivePage() {
    CWizardPage* pPage = m_pSheet->GetActivePage();
    if (pPage == nullptr || !m_pFrame || m_pFrame->GetHwnd() == nullptr) {
        return;
    }
    CNativeDialog* pView = FindIn(m_pages, *pPage);
    if (pView == nullptr) {
        pView = m_pages
                    .emplace_back(pPage, std::make_unique<CNativeDialog>(*pPage, m_shared, CNativeDialog::EKind::Page,
                                                                         m_pFrame->GetHwnd()))
                    .second.get();
    }
    m_pFrame->ShowPage(*pView);
    m_pFrame->SyncTitle();
    m_pFrame->SyncButtons();
    if (!pView->ApplyFocus()) {
        m_pFrame->FocusDefaultButton();
    }
}

void CWin32FrontEnd::OnSheetChanged(CWizardSheet& sheet, ESheetChange change) {
    if (&sheet != m_pSheet || !m_pFrame) {
        return;
    }
    switch (change) {
    case ESheetChange::ActivePage:
        ShowActivePage();
        break;
    case ESheetChange::Buttons:
        m_pFrame->SyncButtons();
        break;
    case ESheetChange::Caption:
        m_pFrame->SyncTitle();
        break;
    }
}

void CWin32FrontEnd::OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) {
    if (CNativeDialog* pView = FindView(window)) {
        pView->OnControlChanged(nControlId, change);
    }
}

void CWin32FrontEnd::OnWindowChanged(CDialogWindow& window) {
    CNativeDialog* pView = FindView(window);
    if (pView == nullptr || pView->GetHwnd() == nullptr) {
        return;
    }
    if (FindIn(m_pages, window) != nullptr) {
        // The banner changed.
        InvalidateRect(pView->GetHwnd(), nullptr, TRUE);
        if (m_pFrame) {
            InvalidateRect(m_pFrame->GetHwnd(), nullptr, TRUE);
        }
        return;
    }
    if (const CRect& rc = window.GetWindowRect(); !rc.IsEmpty()) {
        SetWindowPos(pView->GetHwnd(), nullptr, rc.m_nLeft, rc.m_nTop, rc.Width(), rc.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CWin32FrontEnd::UpdateNow(CDialogWindow& window) {
    if (CNativeDialog* pView = FindView(window); pView != nullptr && pView->GetHwnd() != nullptr) {
        // What changed has marked itself for drawing (the status line, the
        // bar); drawn now, without erasing the rest of the page first.
        RedrawWindow(pView->GetHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // A look into the queue for a message that never comes: the system
        // takes it as the moment to show what was drawn and to redraw what
        // a closed window uncovered (Wine presents its windows only then).
        // Nothing is taken from the queue; long work goes on at once.
        MSG msg{};
        PeekMessageW(&msg, nullptr, kNeverPosted, kNeverPosted, PM_NOREMOVE);
    }
}

void CWin32FrontEnd::ShowDialog(CDialogWindow& dialog) {
    HWND hOwner = TopWindow();
    auto pView = std::make_unique<CNativeDialog>(dialog, m_shared, CNativeDialog::EKind::Dialog, hOwner);
    HWND hwnd = pView->GetHwnd();
    m_dialogs.emplace_back(&dialog, std::move(pView));
    if (hwnd == nullptr) {
        return;
    }
    // The first time centred on its owner; later where, and as large as, the
    // user left it.
    if (const CRect& rc = dialog.GetWindowRect(); !rc.IsEmpty()) {
        SetWindowPos(hwnd, nullptr, rc.m_nLeft, rc.m_nTop, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (hOwner != nullptr) {
        RECT rcOwner{};
        RECT rcDialog{};
        GetWindowRect(hOwner, &rcOwner);
        GetWindowRect(hwnd, &rcDialog);
        const int nX = rcOwner.left + ((rcOwner.right - rcOwner.left) - (rcDialog.right - rcDialog.left)) / 2;
        const int nY = rcOwner.top + ((rcOwner.bottom - rcOwner.top) - (rcDialog.bottom - rcDialog.top)) / 2;
        SetWindowPos(hwnd, nullptr, nX, nY, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Modal: its owner takes no input while it is open.
    if (hOwner != nullptr) {
        EnableWindow(hOwner, FALSE);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
    m_dialogs.back().second->ApplyFocus();
}

void CWin32FrontEnd::HideDialog(CDialogWindow& dialog) {
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
        if (it->first != &dialog) {
            continue;
        }
        HWND hwnd = it->second->GetHwnd();
        if (hwnd != nullptr) {
            RECT rc{};
            GetWindowRect(hwnd, &rc);
            dialog.UserMoved(CRect{rc.left, rc.top, rc.right, rc.bottom});
            // The owner comes back before the dialog goes, so that the
            // system gives it the activation.
            if (HWND hOwner = GetWindow(hwnd, GW_OWNER); hOwner != nullptr) {
                EnableWindow(hOwner, TRUE);
            }
        }
        m_dialogs.erase(it);
        return;
    }
}

void CWin32FrontEnd::Dispatch(MSG& msg) {
    HWND hTop = TopWindow();
    if (hTop != nullptr && IsDialogMessageW(hTop, &msg) != FALSE) {
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool CWin32FrontEnd::WaitForInput() {
    if (TopWindow() == nullptr) {
        return false; // nothing on screen can ever give input
    }
    MSG msg{};
    const BOOL bResult = GetMessageW(&msg, nullptr, 0, 0);
    if (bResult <= 0) {
        if (bResult == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that owns it
        }
        return false;
    }
    Dispatch(msg);
    return true;
}

void CWin32FrontEnd::PollInput() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

int CWin32FrontEnd::ShowMessageBox(const CMessageBox& box) {
    UINT nType = MB_OK;
    switch (box.m_eButtons) {
    case EMessageBoxButtons::Ok:
        nType = MB_OK;
        break;
    case EMessageBoxButtons::YesNo:
        nType = MB_YESNO;
        break;
    case EMessageBoxButtons::AbortRetryIgnore:
        nType = MB_ABORTRETRYIGNORE;
        break;
    }
    switch (box.m_eIcon) {
    case EMessageBoxIcon::None:
        break;
    case EMessageBoxIcon::Stop:
        nType |= MB_ICONHAND;
        break;
    case EMessageBoxIcon::Exclamation:
        nType |= MB_ICONEXCLAMATION;
        break;
    case EMessageBoxIcon::Question:
        nType |= MB_ICONQUESTION;
        break;
    case EMessageBoxIcon::Information:
        nType |= MB_ICONINFORMATION;
        break;
    }
    const std::span<const int> buttons = box.GetButtons();
    const int nDefault = box.GetDefaultButton();
    constexpr UINT kDefaults[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
    for (std::size_t i = 0; i < buttons.size() && i < std::size(kDefaults); ++i) {
        if (buttons[i] == nDefault) {
            nType |= kDefaults[i];
        }
    }
    HWND hOwner = TopWindow();
    nType |= hOwner == nullptr ? MB_TASKMODAL | MB_SETFOREGROUND : MB_APPLMODAL;
    const std::wstring text = ToWide(box.m_strText);
    const std::wstring caption = ToWide(box.m_strCaption);
    const int nAnswer = MessageBoxW(hOwner, text.c_str(), caption.empty() ? nullptr : caption.c_str(), nType);
    // The box answers with the same numbers as ours; a box that could not be
    // shown answers as one that gets no answer.
    for (const int nButton : buttons) {
        if (nButton == nAnswer) {
            return nAnswer;
        }
    }
    return box.GetUnansweredResult();
}

std::optional<std::string> CWin32FrontEnd::ChooseFolder(const std::string& title, const std::string& initialPath) {
    return BrowseForFolder(TopWindow(), title, initialPath);
}

void CWin32FrontEnd::Beep() {
    MessageBeep(0xFFFFFFFF);
}

void CWin32FrontEnd::SetWaitCursor(bool bWait) {
    m_shared.m_bWaitCursor = bWait;
    SetCursor(LoadCursorW(nullptr, bWait ? IDC_WAIT : IDC_ARROW));
}

} // namespace

std::unique_ptr<CFrontEnd> CreateWin32FrontEnd() {
    return std::make_unique<CWin32FrontEnd>();
}
