/*
 * Implements the wizard's front-end with FLTK. One sheet window lasts from ShowSheet to HideSheet,
 * and each open modal dialog gets a CDialogFrame. A sheet page or a dialog draws its controls
 * through a CWindowView that is made on demand. Views and frames are kept in two maps keyed by the
 * address of the CDialogWindow they show, so a page or dialog must stay alive while it is shown.
 * After each visible change the layout and template number are written as window text for checking
 * scripts. The constructor sets the font size, scroll bar width and icon from the display scale
 * before any window is built.
 */
#include "ui/fltk/FltkFrontEnd.h"

#include <algorithm>
#include <map>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include "ui/DialogWindow.h"
#include "ui/WizardPage.h"
#include "ui/fltk/DialogFrame.h"
#include "ui/fltk/DialogUnits.h"
#include "ui/fltk/DisplayScale.h"
#include "ui/fltk/Icons.h"
#include "ui/fltk/MessageBoxWindow.h"
#include "ui/fltk/SheetWindow.h"
#include "ui/fltk/WindowView.h"
#include "ui/fltk/XWindowSystem.h"

namespace {

// FLTK's scroll bar width, in pixels at 96 DPI.
constexpr int kScrollbarWidth = 16;

// The wizard on the X desktop. One window for the sheet, kept open across
// pages; one for each modal dialog while it is open; message boxes of our
// own (FLTK's cannot choose their default button).
class CFltkFrontEnd final : public CFrontEnd {
public:
    CFltkFrontEnd();
    ~CFltkFrontEnd() override;
    CFltkFrontEnd(const CFltkFrontEnd&) = delete;
    CFltkFrontEnd& operator=(const CFltkFrontEnd&) = delete;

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
    // Makes the view on the first call for that window and keeps it until HideSheet or HideDialog
    // erases it.
    CWindowView& ViewFor(CDialogWindow& window);
    [[nodiscard]] CWindowView* FindView(const CDialogWindow& window) const;
    void ShowActivePage();
    // The window that a new message box or dialog is centred on.
    [[nodiscard]] Fl_Window* TopWindow() const;
    void ApplyCursor(Fl_Window& window) const;
    // Publishes where the sheet or a dialog draws its things
    // (_SFXWIZARD_LAYOUT), for scripts that check the layout.
    void PublishLayout(const CDialogWindow& window);

    // Fixed at construction from the display scale; every length in pixels goes through it.
    CDialogUnits m_units;
    CWizardSheet* m_pSheet = nullptr;
    // The page whose view the sheet window holds; it is compared by address with the active page
    // to tell when the old view must be cleared.
    CWizardPage* m_pShownPage = nullptr;
    bool m_bWaitCursor = false;
    // Windows before views: a view takes its widgets out of its window when
    // it goes, so it must go first.
    std::unique_ptr<CSheetWindow> m_pSheetWindow;
    // An entry exists only between ShowDialog and HideDialog for that dialog.
    std::map<const CDialogWindow*, std::unique_ptr<CDialogFrame>> m_dialogs;
    std::map<const CDialogWindow*, std::unique_ptr<CWindowView>> m_views;
};

CFltkFrontEnd::CFltkFrontEnd() : m_units(CDialogUnits::ForDialogFont(ChooseDisplayScale(ReadScaleSettings()))) {
    // The desktop's button face, and the dialog font's size and scroll bars
    // of the display's scale everywhere.
    Fl::background(240, 240, 240);
    // FL_NORMAL_SIZE is the default label size of widgets made after this, so it is set before any
    // window is built.
    FL_NORMAL_SIZE = m_units.FontSize();
    Fl::scrollbar_size(m_units.Pixels(kScrollbarWidth));
    Fl_Window::default_icon(GetAppIconImage());
}

CFltkFrontEnd::~CFltkFrontEnd() {
    // Views go first, then the dialog frames and the sheet window, which is the order member
    // destruction would also take; a view takes its widgets out of its window when it goes.
    m_views.clear();
    m_dialogs.clear();
    m_pSheetWindow.reset();
}

CWindowView& CFltkFrontEnd::ViewFor(CDialogWindow& window) {
    // operator[] inserts an empty pointer for a window seen for the first time, and the pointer is
    // filled below.
    std::unique_ptr<CWindowView>& pView = m_views[&window];
    if (!pView) {
        pView = std::make_unique<CWindowView>(window, m_units);
    }
    return *pView;
}

CWindowView* CFltkFrontEnd::FindView(const CDialogWindow& window) const {
    const auto it = m_views.find(&window);
    return it == m_views.end() ? nullptr : it->second.get();
}

// With more than one dialog shown, the one at the highest address wins, since the map is ordered
// by address; the result is null when there is no sheet and no shown dialog.
Fl_Window* CFltkFrontEnd::TopWindow() const {
    Fl_Window* pTop = m_pSheetWindow.get();
    for (const auto& [pDialog, pFrame] : m_dialogs) {
        if (pFrame->shown() != 0) {
            pTop = pFrame.get();
        }
    }
    return pTop;
}

void CFltkFrontEnd::ApplyCursor(Fl_Window& window) const {
    window.cursor(m_bWaitCursor ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

void CFltkFrontEnd::PublishLayout(const CDialogWindow& window) {
    // The shown page lives in the sheet window, whose own description covers the page together
    // with its frame.
    if (m_pSheetWindow && &window == m_pShownPage) {
        SetWindowText(*m_pSheetWindow, "_SFXWIZARD_LAYOUT", m_pSheetWindow->DescribeLayout());
        return;
    }
    const auto itFrame = m_dialogs.find(&window);
    const CWindowView* pView = FindView(window);
    // A dialog without a frame, not yet shown or already hidden, publishes nothing.
    if (itFrame != m_dialogs.end() && pView != nullptr) {
        CDialogFrame& frame = *itFrame->second;
        SetWindowText(frame, "_SFXWIZARD_LAYOUT",
                      "page 0 0 " + std::to_string(frame.w()) + ' ' + std::to_string(frame.h()) + '\n' +
                          pView->DescribeLayout());
    }
}

void CFltkFrontEnd::ShowSheet(CWizardSheet& sheet) {
    m_pSheet = &sheet;
    m_pShownPage = nullptr;
    int nPageWidth = 0;
    int nPageHeight = 0;
    // The sheet is sized once for the largest page, with width and height taken separately, so
    // changing pages never resizes it: pages of 200 x 100 and 150 x 140 dialog units give X(200)
    // by Y(140).
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        const CDialogTemplate& source = sheet.GetPage(i)->GetTemplate();
        nPageWidth = std::max(nPageWidth, m_units.X(source.m_nWidth));
        nPageHeight = std::max(nPageHeight, m_units.Y(source.m_nHeight));
    }
    m_pSheetWindow = std::make_unique<CSheetWindow>(sheet, m_units, nPageWidth, nPageHeight);
    // Centred on the screen, whose size Fl::w and Fl::h give.
    m_pSheetWindow->position((Fl::w() - m_pSheetWindow->w()) / 2, (Fl::h() - m_pSheetWindow->h()) / 2);
    m_pSheetWindow->show();
    // A wait cursor set before the sheet existed shows on it too.
    ApplyCursor(*m_pSheetWindow);
}

void CFltkFrontEnd::HideSheet(CWizardSheet& sheet) {
    if (&sheet != m_pSheet) {
        return;
    }
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        // Each page's view goes before the sheet window that holds its widgets.
        m_views.erase(sheet.GetPage(i));
    }
    m_pSheetWindow.reset();
    m_pSheet = nullptr;
    m_pShownPage = nullptr;
    // Flushed so that the window disappears at once rather than at the next wait.
    Fl::flush();
}

void CFltkFrontEnd::ShowActivePage() {
    CWizardPage* pPage = m_pSheet->GetActivePage();
    if (pPage == nullptr) {
        return;
    }
    // The old page's view is cleared, not erased, so ViewFor reuses it if the user comes back to
    // that page.
    if (m_pShownPage != nullptr && m_pShownPage != pPage) {
        if (CWindowView* pOld = FindView(*m_pShownPage)) {
            pOld->Clear();
        }
    }
    m_pShownPage = pPage;
    CWindowView& view = ViewFor(*pPage);
    m_pSheetWindow->ShowPage(view);
    m_pSheetWindow->SyncTitle();
    m_pSheetWindow->SyncButtons();
    // When ApplyFocus reports false, the default button takes the focus instead.
    if (!view.ApplyFocus()) {
        m_pSheetWindow->FocusDefaultButton();
    }
    // The layout first: a script that sees the page number finds its layout.
    PublishLayout(*pPage);
    SetWindowText(*m_pSheetWindow, "_SFXWIZARD_PAGE", std::to_string(pPage->GetTemplateId()));
}

void CFltkFrontEnd::OnSheetChanged(CWizardSheet& sheet, ESheetChange change) {
    // Notices for another sheet, or notices that come before ShowSheet or after HideSheet, are
    // dropped.
    if (&sheet != m_pSheet || !m_pSheetWindow) {
        return;
    }
    switch (change) {
    case ESheetChange::ActivePage:
        ShowActivePage();
        break;
    case ESheetChange::Buttons:
        m_pSheetWindow->SyncButtons();
        // A focus that was on a button now disabled goes to the default
        // button, so that the keyboard keeps working. A focus elsewhere (in
        // an open dialog) stays where it is.
        if (Fl::focus() == nullptr) {
            m_pSheetWindow->FocusDefaultButton();
        }
        break;
    case ESheetChange::Caption:
        m_pSheetWindow->SyncTitle();
        break;
    }
}

void CFltkFrontEnd::OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) {
    // The layout is published again only when the view's OnControlChanged returns true.
    if (CWindowView* pView = FindView(window); pView != nullptr && pView->OnControlChanged(nControlId, change)) {
        PublishLayout(window);
    }
}

void CFltkFrontEnd::OnWindowChanged(CDialogWindow& window) {
    if (&window == m_pShownPage && m_pSheetWindow) {
        m_pSheetWindow->redraw(); // the banner
    }
    const auto it = m_dialogs.find(&window);
    // An empty rectangle means the dialog has no place of its own yet, so the frame keeps the one
    // it has.
    if (it != m_dialogs.end() && !window.GetWindowRect().IsEmpty()) {
        const CRect& rc = window.GetWindowRect();
        it->second->resize(rc.m_nLeft, rc.m_nTop, rc.Width(), rc.Height());
    }
}

// Fl::flush draws every window that is waiting to be drawn, so the window argument is not needed.
void CFltkFrontEnd::UpdateNow(CDialogWindow& /*window*/) {
    Fl::flush();
}

void CFltkFrontEnd::ShowDialog(CDialogWindow& dialog) {
    CWindowView& view = ViewFor(dialog);
    auto pFrame = std::make_unique<CDialogFrame>(dialog, view);
    // The first time where the template puts it (centred on its owner);
    // later where and as large as the user left it.
    if (const CRect& rc = dialog.GetWindowRect(); !rc.IsEmpty()) {
        pFrame->resize(rc.m_nLeft, rc.m_nTop, rc.Width(), rc.Height());
    } else if (Fl_Window* pOwner = TopWindow(); pOwner != nullptr) {
        // For example, an owner at x 100 and 600 wide with a frame 300 wide puts the frame at x
        // 250.
        pFrame->position(pOwner->x() + (pOwner->w() - pFrame->w()) / 2,
                         pOwner->y() + (pOwner->h() - pFrame->h()) / 2);
    }
    // set_modal comes before show so that the frame is modal from its first appearance.
    pFrame->set_modal();
    pFrame->show();
    ApplyCursor(*pFrame);
    view.ApplyFocus();
    // The frame joins m_dialogs only here, so TopWindow above did not count it; PublishLayout
    // looks the frame up in the map, so it must follow.
    m_dialogs[&dialog] = std::move(pFrame);
    PublishLayout(dialog);
    SetWindowText(*m_dialogs[&dialog], "_SFXWIZARD_PAGE", std::to_string(dialog.GetTemplateId()));
}

void CFltkFrontEnd::HideDialog(CDialogWindow& dialog) {
    const auto it = m_dialogs.find(&dialog);
    if (it == m_dialogs.end()) {
        return;
    }
    CDialogFrame& frame = *it->second;
    // The frame's place and size go back to the dialog before it hides, so the next ShowDialog
    // reopens it there; CRect takes left, top, right and bottom.
    dialog.UserMoved(CRect{frame.x(), frame.y(), frame.x() + frame.w(), frame.y() + frame.h()});
    frame.hide();
    // The view goes before its frame, because the view takes its widgets out of the frame.
    m_views.erase(&dialog);
    m_dialogs.erase(it);
    Fl::flush();
}

bool CFltkFrontEnd::WaitForInput() {
    if (Fl::first_window() == nullptr) {
        return false; // nothing on screen can ever give input
    }
    // Blocks until an event or a timer comes, then handles it.
    Fl::wait();
    return true;
}

void CFltkFrontEnd::PollInput() {
    // Handles the events already waiting without blocking.
    Fl::check();
}

int CFltkFrontEnd::ShowMessageBox(const CMessageBox& box) {
    // The box is centred on the topmost shown window and keeps the wait cursor while it is on.
    return RunMessageBox(box, m_units, TopWindow(), m_bWaitCursor);
}

std::optional<std::string> CFltkFrontEnd::ChooseFolder(const std::string& title, const std::string& initialPath) {
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
    chooser.title(title.c_str());
    if (!initialPath.empty()) {
        chooser.directory(initialPath.c_str());
    }
    // show() returns 1 on cancel and -1 on error; an empty name is also taken as no choice.
    if (chooser.show() != 0 || chooser.filename() == nullptr || *chooser.filename() == '\0') {
        return std::nullopt;
    }
    return std::string(chooser.filename());
}

void CFltkFrontEnd::Beep() {
    fl_beep();
}

void CFltkFrontEnd::SetWaitCursor(bool bWait) {
    // Stored so that windows shown later get the same cursor through ApplyCursor.
    m_bWaitCursor = bWait;
    if (m_pSheetWindow) {
        ApplyCursor(*m_pSheetWindow);
    }
    for (const auto& [pDialog, pFrame] : m_dialogs) {
        ApplyCursor(*pFrame);
    }
    // Flushed so that the cursor changes now rather than at the next wait.
    Fl::flush();
}

} // namespace

std::unique_ptr<CFrontEnd> CreateGraphicalFrontEnd(std::string& strWhyNot) {
    // On failure, OpenDisplayForFltk leaves its reason in strWhyNot.
    if (!OpenDisplayForFltk(strWhyNot)) {
        return nullptr;
    }
    return std::make_unique<CFltkFrontEnd>();
}
