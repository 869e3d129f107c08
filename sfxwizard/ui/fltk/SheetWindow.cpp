#include "ui/fltk/SheetWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include "ui/fltk/FlDraw.h"

#include "ui/WizardPage.h"
#include "ui/WizardSheet.h"
#include "ui/fltk/KeyInput.h"
#include "ui/fltk/WindowView.h"

namespace {

// Margins and button sizes of a wizard, in dialog units.
constexpr int kMargin = 7;
constexpr int kLineGap = 5;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

} // namespace

CSheetWindow::CSheetWindow(CWizardSheet& sheet, const CDialogUnits& units, int nPageWidth, int nPageHeight)
    : Fl_Double_Window(nPageWidth + 2 * units.X(kMargin),
                       units.Y(kMargin) + nPageHeight + units.Y(kLineGap) + units.Y(kMargin) +
                           units.Y(kButtonHeight) + units.Y(kMargin)),
      m_sheet(sheet), m_units(units), m_nPageX(units.X(kMargin)), m_nPageY(units.Y(kMargin)) {
    xclass("SfxWizard");
    const int nLineY = m_nPageY + nPageHeight + units.Y(kLineGap);
    m_pLine = new Fl_Box(units.X(kMargin), nLineY, w() - 2 * units.X(kMargin), 2);
    m_pLine->box(FL_ENGRAVED_FRAME);

    const int nButtonWidth = units.X(kButtonWidth);
    const int nButtonHeight = units.Y(kButtonHeight);
    const int nButtonY = nLineY + units.Y(kMargin);
    const int nCancelX = w() - units.X(kMargin) - nButtonWidth;
    const int nNextX = nCancelX - units.X(kMargin) - nButtonWidth;
    m_pBack = MakeButton("< &Back", nNextX - nButtonWidth, nButtonY, nButtonWidth, nButtonHeight);
    m_pNext = MakeButton("&Next >", nNextX, nButtonY, nButtonWidth, nButtonHeight);
    m_pFinish = MakeButton("Finish", nNextX, nButtonY, nButtonWidth, nButtonHeight);
    m_pCancel = MakeButton("Cancel", nCancelX, nButtonY, nButtonWidth, nButtonHeight);
    end();
    callback(OnClose, this);
    SyncButtons();
    SyncTitle();
}

Fl_Button* CSheetWindow::MakeButton(const char* pszLabel, int nX, int nY, int nWidth, int nHeight) {
    auto* pButton = new Fl_Button(nX, nY, nWidth, nHeight, pszLabel);
    pButton->labelfont(kDialogFont);
    pButton->labelsize(kDialogFontSize);
    pButton->callback(OnButton, this);
    return pButton;
}

void CSheetWindow::ShowPage(CWindowView& view) {
    if (m_pPageView != nullptr && m_pPageView != &view) {
        m_pPageView->Clear();
    }
    m_pPageView = &view;
    // First child: Tab runs through the page's controls, then the buttons.
    view.Build(*this, 0, m_nPageX, m_nPageY);
    redraw();
}

void CSheetWindow::SyncButtons() {
    const auto sync = [this](Fl_Button* pButton, EWizardButton button) {
        if (m_sheet.IsButtonShown(button)) {
            pButton->show();
        } else {
            pButton->hide();
        }
        if (m_sheet.IsButtonEnabled(button)) {
            pButton->activate();
        } else {
            pButton->deactivate();
        }
    };
    sync(m_pBack, EWizardButton::Back);
    sync(m_pNext, EWizardButton::Next);
    sync(m_pFinish, EWizardButton::Finish);
    sync(m_pCancel, EWizardButton::Cancel);
}

void CSheetWindow::SyncTitle() {
    copy_label(m_sheet.GetWindowTitle().c_str());
}

bool CSheetWindow::FocusDefaultButton() {
    for (Fl_Button* pButton : {m_pNext, m_pFinish, m_pCancel}) {
        if (pButton->visible() && pButton->active() && pButton->take_focus() != 0) {
            return true;
        }
    }
    return false;
}

void CSheetWindow::OnButton(Fl_Widget* pButton, void* pWindow) {
    auto& window = *static_cast<CSheetWindow*>(pWindow);
    if (pButton == window.m_pBack) {
        window.m_sheet.UserPressButton(EWizardButton::Back);
    } else if (pButton == window.m_pNext) {
        window.m_sheet.UserPressButton(EWizardButton::Next);
    } else if (pButton == window.m_pFinish) {
        window.m_sheet.UserPressButton(EWizardButton::Finish);
    } else if (pButton == window.m_pCancel) {
        window.m_sheet.UserPressButton(EWizardButton::Cancel);
    }
}

// The close box (and FLTK's own Escape) is a close request, which the
// active page may refuse.
void CSheetWindow::OnClose(Fl_Widget* /*pWindow*/, void* pData) {
    static_cast<CSheetWindow*>(pData)->m_sheet.UserRequestClose();
}

// Enter presses the focused push button, else the default button (Next or
// Finish), wherever the mouse pointer is. While the sheet works (a run),
// Cancel holds the focus only because Next was disabled under it: an Enter
// pressed twice to go on must not abort the run, so Enter leaves it alone
// (Escape, the close box and a click still stop the run).
void CSheetWindow::PressDefault() {
    if (m_pPageView != nullptr && m_pPageView->PressFocusedButton()) {
        return;
    }
    Fl_Widget* pFocus = Fl::focus();
    if (pFocus == m_pBack || pFocus == m_pNext || pFocus == m_pFinish || pFocus == m_pCancel) {
        if (pFocus->active() != 0 && !(pFocus == m_pCancel && m_sheet.IsWorking())) {
            pFocus->do_callback();
        }
        return;
    }
    m_sheet.UserPressButton(m_sheet.IsButtonShown(EWizardButton::Next) ? EWizardButton::Next
                                                                        : EWizardButton::Finish);
}

int CSheetWindow::handle(int nEvent) {
    if (nEvent == FL_KEYBOARD || nEvent == FL_SHORTCUT) {
        if (IsEscapeKey()) {
            m_sheet.UserRequestClose();
            return 1;
        }
        if (IsEnterKey()) {
            PressDefault();
            return 1;
        }
        if (const char cLetter = AltLetter(); cLetter != 0 && m_pPageView != nullptr &&
                                              m_pPageView->HandleMnemonic(cLetter)) {
            return 1;
        }
    }
    return Fl_Double_Window::handle(nEvent);
}

void CSheetWindow::draw() {
    if ((damage() & ~FL_DAMAGE_CHILD) != 0) {
        PaintBanner();
    }
    draw_children();
}

// White from the top of the window down to the bottom of the page's banner
// rectangle, across the whole width; the button face below. The title in
// the bold dialog font, word-wrapped from the banner's top left; the
// description 4 pixels below the title's text, down to the banner's bottom.
void CSheetWindow::PaintBanner() {
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, w(), h());
    const CWizardPage* pPage = m_sheet.GetActivePage();
    if (pPage == nullptr || pPage->GetBanner().m_rcTitle.IsEmpty()) {
        return;
    }
    const CBanner& banner = pPage->GetBanner();
    const int nLeft = m_nPageX + m_units.X(banner.m_rcTitle.m_nLeft);
    const int nTop = m_nPageY + m_units.Y(banner.m_rcTitle.m_nTop);
    const int nWidth = m_units.X(banner.m_rcTitle.m_nRight) - m_units.X(banner.m_rcTitle.m_nLeft);
    const int nBottom = m_nPageY + m_units.Y(banner.m_rcTitle.m_nBottom);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, w(), nBottom);

    constexpr Fl_Align kAlign = FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP;
    fl_push_clip(nLeft, nTop, nWidth, nBottom - nTop);
    fl_color(FL_BLACK);
    fl_font(kDialogFontBold, kDialogFontSize);
    int nTitleWidth = nWidth;
    int nTitleHeight = 0;
    fl_measure(banner.m_strTitle.c_str(), nTitleWidth, nTitleHeight, 0);
    fl_draw(banner.m_strTitle.c_str(), nLeft, nTop, nWidth, nTitleHeight, kAlign, nullptr, 0);
    if (!banner.m_strSubtitle.empty()) {
        const int nSubtitleTop = nTop + nTitleHeight + 4;
        fl_font(kDialogFont, kDialogFontSize);
        fl_draw(banner.m_strSubtitle.c_str(), nLeft, nSubtitleTop, nWidth, nBottom - nSubtitleTop, kAlign,
                nullptr, 0);
    }
    fl_pop_clip();
}
