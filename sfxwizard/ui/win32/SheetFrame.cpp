/*
 * Builds and drives the wizard's frame window. SheetTemplate lays out the page area, an etched
 * line and the Back/Next/Finish/Cancel buttons, sized from the sheet's pages, and the constructor
 * creates the window from it, sets its icons and syncs the buttons and title. ShowPage then puts a
 * page's child window into the page area. SyncButtons mirrors the sheet's button state and default
 * button into the controls. OnMessage routes commands, close requests and background erasing back
 * to the sheet. m_pPage, set by ShowPage, is what EraseBackground reads to place the white banner
 * band.
 */
#include "ui/win32/SheetFrame.h"

#include <algorithm>

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "ui/WizardPage.h"
#include "ui/WizardSheet.h"
#include "ui/win32/NativeTemplate.h"

namespace {

// Margins and buttons of a wizard, in dialog units.
constexpr int kMargin = 7;
constexpr int kLineGap = 5;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kLineId = 0x3026;

constexpr DWORD kSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | DS_3DLOOK |
                              DS_CENTER | DS_MODALFRAME;
constexpr DWORD kSheetExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME;

// The loop leaves the font of the last page in place, so the "MS Sans Serif" 8 default is used
// only for a sheet with no pages. For a page area of 300x180 units, the window is 314 wide, the
// line sits at y 192, the buttons at y 199, and the height is 220.
CNativeTemplate SheetTemplate(const CWizardSheet& sheet, SIZE pageSize) {
    std::string_view fontName = "MS Sans Serif";
    int nFontSize = 8;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        const CDialogTemplate& page = sheet.GetPage(i)->GetTemplate();
        fontName = page.m_strFontName;
        nFontSize = page.m_nFontSize;
    }
    const int nWidth = pageSize.cx + 2 * kMargin;
    const int nLineY = kMargin + pageSize.cy + kLineGap;
    const int nButtonY = nLineY + kMargin;
    const int nHeight = nButtonY + kButtonHeight + kMargin;
    CNativeTemplate native(kSheetStyle, kSheetExStyle, nWidth, nHeight, sheet.GetWindowTitle(), fontName, nFontSize);
    // The line is one unit high and spans the width between the two margins.
    native.AddControl(kStaticClass, WS_VISIBLE | SS_ETCHEDHORZ, 0, kMargin, nLineY, nWidth - 2 * kMargin, 1, kLineId,
                      "");
    // Buttons are right-aligned. With a width of 314, Cancel starts at 257 and Next at 200. Back
    // starts at 150, touching Next with no gap. Finish shares Next's place, and SyncButtons shows
    // only one of them.
    const int nCancelX = nWidth - kMargin - kButtonWidth;
    const int nNextX = nCancelX - kMargin - kButtonWidth;
    const DWORD nButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // WS_GROUP on Back starts the buttons' group, so arrow keys move among the buttons and not
    // back into the page.
    native.AddControl(kButtonClass, nButton | WS_GROUP, 0, nNextX - kButtonWidth, nButtonY, kButtonWidth,
                      kButtonHeight, CSheetFrame::kBackId, "< &Back");
    native.AddControl(kButtonClass, nButton, 0, nNextX, nButtonY, kButtonWidth, kButtonHeight, CSheetFrame::kNextId,
                      "&Next >");
    native.AddControl(kButtonClass, nButton, 0, nNextX, nButtonY, kButtonWidth, kButtonHeight,
                      CSheetFrame::kFinishId, "Finish");
    native.AddControl(kButtonClass, nButton, 0, nCancelX, nButtonY, kButtonWidth, kButtonHeight, IDCANCEL,
                      "Cancel");
    return native;
}

// The size of the largest page, in dialog units, with the slack of every
// window of ours: every page is shown at this size, as the system's wizards
// do, so that a smaller page has the same room as the others.
SIZE LargestPage(const CWizardSheet& sheet) {
    // The slack is added once, after the maximum is taken. For pages of 317x143 and 300x193, the
    // result is 318x194.
    SIZE size{0, 0};
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        const CDialogTemplate& page = sheet.GetPage(i)->GetTemplate();
        size.cx = std::max<LONG>(size.cx, page.m_nWidth);
        size.cy = std::max<LONG>(size.cy, page.m_nHeight);
    }
    return SIZE{size.cx + kRoundingSlack, size.cy + kRoundingSlack};
}

HICON LoadAppIcon(HINSTANCE hInstance, int nSize) {
    // LR_SHARED returns the system's shared copy of the icon, so these handles are not destroyed
    // by the frame.
    return static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, nSize, nSize, LR_SHARED));
}

} // namespace

CSheetFrame::CSheetFrame(CWizardSheet& sheet, CNativeShared& shared)
    : CNativeDialogBase(shared), m_sheet(sheet), m_pageSize(LargestPage(sheet)) {
    // If creation fails, the frame is left without a window, icons or synced state.
    if (!CreateFrom(SheetTemplate(sheet, m_pageSize), nullptr)) {
        return;
    }
    m_hIcon = LoadAppIcon(shared.m_hInstance, GetSystemMetrics(SM_CXICON));
    m_hSmallIcon = LoadAppIcon(shared.m_hInstance, GetSystemMetrics(SM_CXSMICON));
    SendMessageW(GetHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(GetHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    // The window is still hidden here; the first ShowPage call makes it visible.
    SyncButtons();
    SyncTitle();
}

void CSheetFrame::ShowPage(CNativeDialog& page) {
    // The previous page is hidden only when a different page replaces it, so showing the same page
    // again keeps it visible.
    if (m_pPage != nullptr && m_pPage != &page && m_pPage->GetHwnd() != nullptr) {
        ShowWindow(m_pPage->GetHwnd(), SW_HIDE);
    }
    m_pPage = &page;
    // The page area is in dialog units of the frame's font; MapDialogRect turns it into client
    // pixels, offset by the top-left margin.
    RECT rcPlace{kMargin, kMargin, kMargin + m_pageSize.cx, kMargin + m_pageSize.cy};
    MapDialogRect(GetHwnd(), &rcPlace);
    // First in the z-order: Tab runs through the page's controls, then the
    // buttons.
    SetWindowPos(page.GetHwnd(), HWND_TOP, rcPlace.left, rcPlace.top, rcPlace.right - rcPlace.left,
                 rcPlace.bottom - rcPlace.top, SWP_SHOWWINDOW);
    // The whole frame is erased again so that the white band follows the new page's banner height.
    InvalidateRect(GetHwnd(), nullptr, TRUE);
    if (!IsWindowVisible(GetHwnd())) {
        ShowWindow(GetHwnd(), SW_SHOWNORMAL);
        SetForegroundWindow(GetHwnd());
    }
}

void CSheetFrame::SyncButtons() {
    const auto sync = [this](int nId, EWizardButton button) {
        HWND hButton = GetDlgItem(GetHwnd(), nId);
        const bool bShown = m_sheet.IsButtonShown(button);
        const bool bEnabled = m_sheet.IsButtonEnabled(button);
        // Focus is moved off a button that is about to be hidden or disabled, so the keyboard
        // focus does not stay on a control that cannot take input.
        if ((!bShown || !bEnabled) && GetFocus() == hButton) {
            SendMessageW(GetHwnd(), WM_NEXTDLGCTL, 0, FALSE);
        }
        EnableWindow(hButton, bEnabled ? TRUE : FALSE);
        // SW_SHOWNA shows the button without activating it or taking the focus.
        ShowWindow(hButton, bShown ? SW_SHOWNA : SW_HIDE);
    };
    sync(kBackId, EWizardButton::Back);
    sync(kNextId, EWizardButton::Next);
    sync(kFinishId, EWizardButton::Finish);
    sync(IDCANCEL, EWizardButton::Cancel);
    // Enter presses Next, or Finish in its place; but a push button that
    // has the focus (Restart, Browse) stays the one Enter presses.
    const int nDefault = m_sheet.IsButtonShown(EWizardButton::Finish) ? kFinishId : kNextId;
    SendMessageW(GetHwnd(), DM_SETDEFID, static_cast<WPARAM>(nDefault), 0);
    if (HWND hFocus = GetFocus(); hFocus != nullptr && IsChild(GetHwnd(), hFocus) != FALSE &&
                                  (SendMessageW(hFocus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0) {
        // Refocusing the same push button with lParam TRUE makes the dialog manager give it the
        // default look again, overriding the DM_SETDEFID just sent.
        SendMessageW(GetHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFocus), TRUE);
    }
    // If the focus ended up nowhere in the frame, a button takes it, but only while the frame is
    // the active window, so another window's focus is never stolen.
    if (HWND hFocus = GetFocus(); hFocus == nullptr || !IsChild(GetHwnd(), hFocus)) {
        if (GetActiveWindow() == GetHwnd()) {
            FocusDefaultButton();
        }
    }
}

void CSheetFrame::SyncTitle() {
    SetWindowTextW(GetHwnd(), ToWide(m_sheet.GetWindowTitle()).c_str());
}

void CSheetFrame::FocusDefaultButton() {
    // Back is never chosen. If none of the three is both visible and enabled, the focus is left
    // unchanged.
    for (const int nId : {kNextId, kFinishId, static_cast<int>(IDCANCEL)}) {
        HWND hButton = GetDlgItem(GetHwnd(), nId);
        if (IsWindowVisible(hButton) && IsWindowEnabled(hButton)) {
            SendMessageW(GetHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hButton), TRUE);
            return;
        }
    }
}

void CSheetFrame::OnCommand(int nId, HWND hControl) {
    switch (nId) {
    case kBackId:
        m_sheet.UserPressButton(EWizardButton::Back);
        break;
    case kNextId:
        m_sheet.UserPressButton(EWizardButton::Next);
        break;
    case kFinishId:
        m_sheet.UserPressButton(EWizardButton::Finish);
        break;
    case IDCANCEL:
        // The button is a press of Cancel; Escape (no control) a close request.
        if (hControl != nullptr) {
            m_sheet.UserPressButton(EWizardButton::Cancel);
        } else {
            m_sheet.UserRequestClose();
        }
        break;
    default:
        break;
    }
}

// White from the top down to the bottom of the active page's banner, across
// the whole width; the button face below.
void CSheetFrame::EraseBackground(HDC hdc) const {
    RECT rcClient{};
    GetClientRect(GetHwnd(), &rcClient);
    // The banner bottom is in the page's client coordinates and is mapped into the frame's. With
    // no page, or no banner, it stays 0, so the white rectangle is empty and the button face fills
    // everything.
    int nBannerBottom = 0;
    if (m_pPage != nullptr && m_pPage->GetHwnd() != nullptr && m_pPage->GetBannerBottom() > 0) {
        POINT pt{0, m_pPage->GetBannerBottom()};
        MapWindowPoints(m_pPage->GetHwnd(), GetHwnd(), &pt, 1);
        nBannerBottom = pt.y;
    }
    RECT rcWhite = rcClient;
    rcWhite.bottom = nBannerBottom;
    FillRect(hdc, &rcWhite, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT rcFace = rcClient;
    rcFace.top = nBannerBottom;
    FillRect(hdc, &rcFace, GetSysColorBrush(COLOR_BTNFACE));
}

bool CSheetFrame::OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    switch (nMessage) {
    case WM_COMMAND:
        // Enter on a focused push button of a page: the dialog manager tells
        // the top window (this one); the button's own window is told here.
        if (auto hControl = reinterpret_cast<HWND>(lParam);
            hControl != nullptr && GetParent(hControl) != GetHwnd() && IsChild(GetHwnd(), hControl) != FALSE) {
            SendMessageW(GetParent(hControl), WM_COMMAND, wParam, lParam);
            return true;
        }
        // The low word is read as a signed 16-bit id, so 0xFFFF arrives as -1 and falls through to
        // the default case.
        OnCommand(static_cast<std::int16_t>(LOWORD(wParam)), reinterpret_cast<HWND>(lParam));
        return true;
    case WM_CLOSE:
        // The close box, Alt+F4 and the system menu's Close.
        m_sheet.UserRequestClose();
        return true;
    case WM_SETCURSOR:
        return ApplyWaitCursor();
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wParam));
        // A nonzero result tells the system the background is already erased, so the default erase
        // does not paint over the band.
        SetResult(TRUE);
        return true;
    default:
        return false;
    }
}
