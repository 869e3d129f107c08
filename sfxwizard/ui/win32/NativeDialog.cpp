#include "ui/win32/NativeDialog.h"

#include <algorithm>
#include <string>

#include "resources/ResourceIds.h"
#include "ui/DialogWindow.h"
#include "ui/WizardPage.h"
#include "ui/win32/NativeTemplate.h"

// ---- CNativeDialogBase ----

CNativeDialogBase::~CNativeDialogBase() {
    if (m_hwnd != nullptr) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

bool CNativeDialogBase::CreateFrom(const CNativeTemplate& source, HWND hParent) {
    m_hwnd = CreateDialogIndirectParamW(m_shared.m_hInstance, source.Get(), hParent, DialogProc,
                                        reinterpret_cast<LPARAM>(this));
    return m_hwnd != nullptr;
}

void CNativeDialogBase::SetResult(LRESULT nResult) const {
    SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, nResult);
}

bool CNativeDialogBase::ApplyWaitCursor() const {
    if (!m_shared.m_bWaitCursor) {
        return false;
    }
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetResult(TRUE);
    return true;
}

INT_PTR CALLBACK CNativeDialogBase::DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage == WM_INITDIALOG) {
        auto* pSelf = reinterpret_cast<CNativeDialogBase*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
        pSelf->m_hwnd = hwnd;
        pSelf->OnMessage(nMessage, wParam, lParam);
        return FALSE; // the focus is ours to set
    }
    auto* pSelf = reinterpret_cast<CNativeDialogBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pSelf == nullptr) {
        return FALSE;
    }
    return pSelf->OnMessage(nMessage, wParam, lParam) ? TRUE : FALSE;
}

// ---- CNativeDialog ----

namespace {

// Pages are children of the sheet, which tabs into them; dialogs stand on
// their own over their owner.
// A page paints its own background around its controls, never over them.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_3DLOOK | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kPageExStyle = WS_EX_CONTROLPARENT;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

// Pixels between the title's text and the description below it.
constexpr int kSubtitleGap = 4;

int ControlId(WPARAM wParam) {
    // Control numbers are 16-bit; 0xFFFF is IDC_STATIC.
    return static_cast<std::int16_t>(LOWORD(wParam));
}

} // namespace

CNativeDialog::CNativeDialog(CDialogWindow& window, CNativeShared& shared, EKind kind, HWND hParent)
    : CNativeDialogBase(shared), m_window(window), m_eKind(kind) {
    const bool bPage = kind == EKind::Page;
    const CNativeTemplate source = BuildNativeTemplate(window, bPage ? kPageStyle : kDialogStyle,
                                                       bPage ? kPageExStyle : kDialogExStyle);
    if (!CreateFrom(source, hParent)) {
        return;
    }
    if (bPage) {
        // Pages carry their template number as their control number, so
        // that a page can be told from the outside (the test robot).
        SetWindowLongPtrW(GetHwnd(), GWLP_ID, window.GetTemplateId());
    }
    ApplyAll();
}

void CNativeDialog::ApplyAll() {
    for (const CControl& control : m_window.GetControls()) {
        if (HWND hControl = GetDlgItem(GetHwnd(), control.GetId()); hControl != nullptr && control.GetId() != IDC_STATIC) {
            ApplyState(hControl, control.GetId());
            ApplyProgress(hControl, control.GetId());
            FitToText(hControl, control.GetKind());
        }
    }
}

// A check box or radio button whose text is wider in the system's font than
// its template allows grows to the right, as far as the window goes, so
// that neither the text nor its focus rectangle is cut.
void CNativeDialog::FitToText(HWND hControl, EControlKind kind) const {
    if (kind != EControlKind::CheckBox && kind != EControlKind::RadioButton) {
        return;
    }
    SIZE ideal{};
    RECT rc{};
    RECT client{};
    if (SendMessageW(hControl, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) == FALSE ||
        GetWindowRect(hControl, &rc) == FALSE || GetClientRect(GetHwnd(), &client) == FALSE) {
        return;
    }
    MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    const LONG nWidth = std::min(ideal.cx, client.right - rc.left);
    if (nWidth > rc.right - rc.left) {
        SetWindowPos(hControl, nullptr, 0, 0, nWidth, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CNativeDialog::OnControlChanged(int nId, EControlChange change) {
    if (GetHwnd() == nullptr || nId == IDC_STATIC) {
        return;
    }
    HWND hControl = GetDlgItem(GetHwnd(), nId);
    if (hControl == nullptr) {
        return;
    }
    switch (change) {
    case EControlChange::Text:
        ApplyText(hControl, nId);
        FitToText(hControl, m_window.GetItem(nId)->GetKind());
        break;
    case EControlChange::State:
        ApplyState(hControl, nId);
        break;
    case EControlChange::Progress:
        ApplyProgress(hControl, nId);
        break;
    case EControlChange::Focus:
        // Typing tells the layer that the edit typed into has the focus;
        // that edit has it already and keeps its caret and selection.
        if (nId == m_nInputId && GetFocus() == hControl) {
            break;
        }
        // Through the dialog manager, so that a push button given the focus
        // becomes the one Enter presses.
        if (IsWindowVisible(GetHwnd()) && GetFocus() != hControl) {
            SendMessageW(GetAncestor(GetHwnd(), GA_ROOT), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hControl), TRUE);
        }
        // An edit that gets the focus from the program has its whole text
        // selected, so that typing replaces it (a rejected password).
        if (m_window.GetItem(nId)->GetKind() == EControlKind::Edit) {
            SendMessageW(hControl, EM_SETSEL, 0, -1);
        }
        break;
    case EControlChange::Destroyed:
        if (GetFocus() == hControl) {
            SendMessageW(GetAncestor(GetHwnd(), GA_ROOT), WM_NEXTDLGCTL, 0, FALSE);
        }
        DestroyWindow(hControl);
        break;
    }
}

void CNativeDialog::ApplyText(HWND hControl, int nId) {
    const std::string& text = m_window.GetItem(nId)->GetText();
    // Our own echo of what the user typed changes nothing (and must not
    // move the caret).
    if (GetWindowTextUtf8(hControl) != text) {
        SetWindowTextW(hControl, ToWide(text).c_str());
    }
}

void CNativeDialog::ApplyState(HWND hControl, int nId) {
    const CControl& control = *m_window.GetItem(nId);
    if (!control.IsVisible() || !control.IsEnabled()) {
        if (GetFocus() == hControl) {
            SendMessageW(GetAncestor(GetHwnd(), GA_ROOT), WM_NEXTDLGCTL, 0, FALSE);
        }
    }
    EnableWindow(hControl, control.IsEnabled() ? TRUE : FALSE);
    ShowWindow(hControl, control.IsVisible() ? SW_SHOWNA : SW_HIDE);
    switch (control.GetKind()) {
    case EControlKind::CheckBox:
    case EControlKind::RadioButton:
        SendMessageW(hControl, BM_SETCHECK, control.IsChecked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case EControlKind::Edit:
        SendMessageW(hControl, EM_SETREADONLY, control.HasStyle(ControlStyle::ReadOnly) ? TRUE : FALSE, 0);
        break;
    case EControlKind::Static: {
        // The status line gains its path ellipsis after creation.
        const LONG_PTR nOld = GetWindowLongPtrW(hControl, GWL_STYLE);
        const LONG_PTR nNew = (nOld & ~static_cast<LONG_PTR>(SS_ELLIPSISMASK)) |
                              (control.HasStyle(ControlStyle::PathEllipsis) ? SS_PATHELLIPSIS : 0);
        if (nNew != nOld) {
            SetWindowLongPtrW(hControl, GWL_STYLE, nNew);
            InvalidateRect(hControl, nullptr, TRUE);
        }
        break;
    }
    default:
        break;
    }
}

void CNativeDialog::ApplyProgress(HWND hControl, int nId) {
    const CControl& control = *m_window.GetItem(nId);
    if (control.GetKind() != EControlKind::ProgressBar) {
        return;
    }
    SendMessageW(hControl, PBM_SETRANGE32, static_cast<WPARAM>(control.GetProgressLower()),
                 static_cast<LPARAM>(control.GetProgressUpper()));
    SendMessageW(hControl, PBM_SETPOS, static_cast<WPARAM>(control.GetProgressPos()), 0);
}

bool CNativeDialog::ApplyFocus() {
    HWND hFocus = nullptr;
    if (const int nId = m_window.GetFocusId(); nId != 0) {
        hFocus = GetDlgItem(GetHwnd(), nId);
    }
    // A radio button that is not checked has given its tab stop to the one
    // that is: the focus goes where Tab would go first, into the group at its
    // checked button, as the dialog manager does.
    if (hFocus == nullptr || !IsWindowVisible(hFocus) || !IsWindowEnabled(hFocus) ||
        (GetWindowLongPtrW(hFocus, GWL_STYLE) & WS_TABSTOP) == 0) {
        hFocus = GetNextDlgTabItem(GetHwnd(), nullptr, FALSE);
    }
    if (hFocus == nullptr || (GetWindowLongPtrW(hFocus, GWL_STYLE) & WS_TABSTOP) == 0 || !IsWindowEnabled(hFocus)) {
        return false;
    }
    SendMessageW(GetAncestor(GetHwnd(), GA_ROOT), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFocus), TRUE);
    return true;
}

void CNativeDialog::OnCommand(int nId, int nCode, HWND hControl) {
    if (hControl == nullptr) {
        // Escape (or the system's Cancel) on a dialog of its own.
        if (nId == IDCANCEL && m_eKind == EKind::Dialog) {
            m_window.UserClose();
        }
        return;
    }
    switch (nCode) {
    case BN_CLICKED:
        m_window.UserClick(nId);
        break;
    case EN_CHANGE: {
        const std::string text = GetWindowTextUtf8(hControl);
        if (text == m_window.GetItemText(nId)) {
            break;
        }
        const int nOuterInputId = m_nInputId;
        m_nInputId = nId;
        const bool bTaken = m_window.UserType(nId, text);
        m_nInputId = nOuterInputId;
        if (!bTaken) {
            ApplyText(hControl, nId); // refused: back to what the layer holds
        }
        break;
    }
    case EN_SETFOCUS:
    case BN_SETFOCUS:
        if (m_window.GetFocusId() != nId) {
            m_window.UserFocus(nId);
        }
        break;
    default:
        break;
    }
}

RECT CNativeDialog::BannerRect() const {
    RECT rc{};
    if (const auto* pPage = m_window.AsWizardPage()) {
        const CRect& banner = pPage->GetBanner().m_rcTitle;
        rc = RECT{banner.m_nLeft, banner.m_nTop, banner.m_nRight, banner.m_nBottom};
        MapDialogRect(GetHwnd(), &rc);
    }
    return rc;
}

int CNativeDialog::GetBannerBottom() const {
    return GetHwnd() == nullptr ? 0 : BannerRect().bottom;
}

void CNativeDialog::EraseBanner(HDC hdc) const {
    RECT rcClient{};
    GetClientRect(GetHwnd(), &rcClient);
    RECT rcWhite = rcClient;
    rcWhite.bottom = BannerRect().bottom;
    FillRect(hdc, &rcWhite, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT rcFace = rcClient;
    rcFace.top = rcWhite.bottom;
    FillRect(hdc, &rcFace, GetSysColorBrush(COLOR_BTNFACE));
}

// The bold title, word-wrapped, top-left in the banner's rectangle; the
// description in the dialog font 4 pixels below the title's text.
void CNativeDialog::PaintBanner() {
    const auto* pPage = m_window.AsWizardPage();
    PAINTSTRUCT paint{};
    HDC hdc = BeginPaint(GetHwnd(), &paint);
    if (pPage != nullptr && !pPage->GetBanner().m_strTitle.empty()) {
        auto hDialogFont = reinterpret_cast<HFONT>(SendMessageW(GetHwnd(), WM_GETFONT, 0, 0));
        if (Shared().m_hTitleFont == nullptr && hDialogFont != nullptr) {
            LOGFONTW font{};
            GetObjectW(hDialogFont, sizeof(font), &font);
            font.lfWeight = FW_BOLD;
            Shared().m_hTitleFont = CreateFontIndirectW(&font);
        }
        const RECT rcBanner = BannerRect();
        const HGDIOBJ hOldFont = SelectObject(hdc, Shared().m_hTitleFont != nullptr
                                                        ? static_cast<HGDIOBJ>(Shared().m_hTitleFont)
                                                        : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(0, 0, 0));
        const std::wstring title = ToWide(pPage->GetBanner().m_strTitle);
        RECT rcTitle = rcBanner;
        DrawTextW(hdc, title.c_str(), -1, &rcTitle, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        RECT rcDraw = rcBanner;
        DrawTextW(hdc, title.c_str(), -1, &rcDraw, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
        if (!pPage->GetBanner().m_strSubtitle.empty()) {
            if (hDialogFont != nullptr) {
                SelectObject(hdc, hDialogFont);
            }
            RECT rcSubtitle{rcBanner.left, rcTitle.bottom + kSubtitleGap, rcBanner.right, rcBanner.bottom};
            const std::wstring subtitle = ToWide(pPage->GetBanner().m_strSubtitle);
            DrawTextW(hdc, subtitle.c_str(), -1, &rcSubtitle, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
        }
        SelectObject(hdc, hOldFont);
    }
    EndPaint(GetHwnd(), &paint);
}

bool CNativeDialog::OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_COMMAND:
        OnCommand(ControlId(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return true;
    case WM_CLOSE:
        if (m_eKind == EKind::Dialog) {
            m_window.UserClose();
        }
        return true;
    case WM_SETCURSOR:
        return ApplyWaitCursor();
    case WM_ERASEBKGND:
        if (m_eKind != EKind::Page || GetBannerBottom() <= 0) {
            return false;
        }
        EraseBanner(reinterpret_cast<HDC>(wParam));
        SetResult(TRUE);
        return true;
    case WM_PAINT:
        if (m_eKind != EKind::Page) {
            return false;
        }
        PaintBanner();
        return true;
    default:
        break;
    }
    static_cast<void>(lParam);
    return false;
}
