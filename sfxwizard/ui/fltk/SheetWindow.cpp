/*
 * Builds the wizard's one window around a CWizardSheet and forwards the user's actions to it. The
 * constructor sizes the window from the largest page plus margins, an etched line and a row of
 * buttons, and each button's press goes to the sheet. ShowPage puts the active page's CWindowView
 * in as the first child, while SyncButtons and SyncTitle copy the sheet's button states and title
 * onto the widgets whenever the sheet changes. Escape and the close box ask the sheet to close,
 * Enter goes through PressDefault, and Alt letters go to the page's mnemonics.
 */
#include "ui/fltk/SheetWindow.h"

#include <utility>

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

// The height stacks margin, page, line gap, margin, button row and margin; were X and Y to return
// their argument, a 400 by 200 page would give a window of 414 by 240.
CSheetWindow::CSheetWindow(CWizardSheet& sheet, const CDialogUnits& units, int nPageWidth, int nPageHeight)
    : Fl_Double_Window(nPageWidth + 2 * units.X(kMargin),
                       units.Y(kMargin) + nPageHeight + units.Y(kLineGap) + units.Y(kMargin) +
                           units.Y(kButtonHeight) + units.Y(kMargin)),
      m_sheet(sheet), m_units(units), m_nPageX(units.X(kMargin)), m_nPageY(units.Y(kMargin)),
      m_nPageWidth(nPageWidth), m_nPageHeight(nPageHeight) {
    xclass("SfxWizard");
    const int nLineY = m_nPageY + nPageHeight + units.Y(kLineGap);
    // The etched line is 2 pixels tall and spans the width between the side margins, one line gap
    // below the page.
    m_pLine = new Fl_Box(units.X(kMargin), nLineY, w() - 2 * units.X(kMargin), 2);
    m_pLine->box(FL_ENGRAVED_FRAME);

    const int nButtonWidth = units.X(kButtonWidth);
    const int nButtonHeight = units.Y(kButtonHeight);
    // Measured from the line's top, so the 2-pixel line sits inside this margin.
    const int nButtonY = nLineY + units.Y(kMargin);
    const int nCancelX = w() - units.X(kMargin) - nButtonWidth;
    const int nNextX = nCancelX - units.X(kMargin) - nButtonWidth;
    // Back sits directly left of Next with no gap, while Next and Finish share one position; the
    // sheet's shown states, applied by SyncButtons, decide which of the two is visible.
    m_pBack = MakeButton("< &Back", nNextX - nButtonWidth, nButtonY, nButtonWidth, nButtonHeight);
    m_pNext = MakeButton("&Next >", nNextX, nButtonY, nButtonWidth, nButtonHeight);
    m_pFinish = MakeButton("Finish", nNextX, nButtonY, nButtonWidth, nButtonHeight);
    m_pCancel = MakeButton("Cancel", nCancelX, nButtonY, nButtonWidth, nButtonHeight);
    // Closing the group here keeps later widgets out of the window; the page's group is inserted
    // explicitly by ShowPage.
    end();
    callback(OnClose, this);
    // The buttons and title start out matching the sheet's current state rather than FLTK's
    // defaults.
    SyncButtons();
    SyncTitle();
}

// Called while the window is still the current group, so each button becomes its child; the labels
// are string literals, which FLTK keeps by pointer.
Fl_Button* CSheetWindow::MakeButton(const char* pszLabel, int nX, int nY, int nWidth, int nHeight) {
    auto* pButton = new Fl_Button(nX, nY, nWidth, nHeight, pszLabel);
    pButton->labelfont(kDialogFont);
    pButton->labelsize(m_units.FontSize());
    pButton->callback(OnButton, this);
    return pButton;
}

void CSheetWindow::ShowPage(CWindowView& view) {
    // Build clears only the view it is called on, so a different previous view must take its
    // widgets down here; the same view shown again is cleared by Build itself.
    if (m_pPageView != nullptr && m_pPageView != &view) {
        m_pPageView->Clear();
    }
    m_pPageView = &view;
    // First child: Tab runs through the page's controls, then the buttons.
    view.Build(*this, 0, m_nPageX, m_nPageY);
    redraw();
}

// Showing and enabling are set independently, so a hidden button can still be active and a shown
// one greyed.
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
    // Tried in order Next, Finish, Cancel; Back never gets this focus, and false means none of
    // them took it.
    for (Fl_Button* pButton : {m_pNext, m_pFinish, m_pCancel}) {
        if (pButton->visible() && pButton->active() && pButton->take_focus() != 0) {
            return true;
        }
    }
    return false;
}

void CSheetWindow::OnButton(Fl_Widget* pButton, void* pWindow) {
    // pWindow is the this that MakeButton registered; a widget that is none of the four buttons is
    // ignored.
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
        // An inactive focused button still consumes the Enter, so it never falls through to the
        // default button.
        if (pFocus->active() != 0 && !(pFocus == m_pCancel && m_sheet.IsWorking())) {
            pFocus->do_callback();
        }
        return;
    }
    // With no window button focused, Next goes to the sheet when shown, else Finish, whether or
    // not that button is enabled.
    m_sheet.UserPressButton(m_sheet.IsButtonShown(EWizardButton::Next) ? EWizardButton::Next
                                                                        : EWizardButton::Finish);
}

int CSheetWindow::handle(int nEvent) {
    // Keys come as FL_SHORTCUT when the focused widget did not take them, so both kinds are
    // checked before the base class sees them.
    if (nEvent == FL_KEYBOARD || nEvent == FL_SHORTCUT) {
        if (IsEscapeKey()) {
            m_sheet.UserRequestClose();
            return 1;
        }
        if (IsEnterKey()) {
            PressDefault();
            return 1;
        }
        // AltLetter gives 0 when no Alt letter was pressed; a letter that no control claims goes
        // on to the base class.
        if (const char cLetter = AltLetter(); cLetter != 0 && m_pPageView != nullptr &&
                                              m_pPageView->HandleMnemonic(cLetter)) {
            return 1;
        }
    }
    return Fl_Double_Window::handle(nEvent);
}

void CSheetWindow::draw() {
    // Damage to children alone leaves the background as it is; any other damage repaints the whole
    // background and banner, and the children are drawn over it.
    if ((damage() & ~FL_DAMAGE_CHILD) != 0) {
        PaintBanner();
    }
    draw_children();
}

// White from the top of the window down to the bottom of the page's banner
// rectangle, across the whole width; the button face below. The title in
// the bold dialog font, word-wrapped from the banner's top left; the
// description 4 pixels (at 96 DPI) below the title's text, down to the banner's bottom.
std::optional<CSheetWindow::CBannerRect> CSheetWindow::BannerRect() const {
    // An empty title rectangle means no banner. Both corners are converted, not the width, so the
    // banner lands on the same rounded pixels as template boxes; m_nBottom is a window coordinate,
    // not a height.
    const CWizardPage* pPage = m_sheet.GetActivePage();
    if (pPage == nullptr || pPage->GetBanner().m_rcTitle.IsEmpty()) {
        return std::nullopt;
    }
    const CRect& rc = pPage->GetBanner().m_rcTitle;
    return CBannerRect{m_nPageX + m_units.X(rc.m_nLeft), m_nPageY + m_units.Y(rc.m_nTop),
                       m_units.X(rc.m_nRight) - m_units.X(rc.m_nLeft), m_nPageY + m_units.Y(rc.m_nBottom)};
}

std::string CSheetWindow::DescribeLayout() const {
    const auto line = [](const std::string& strName, int nX, int nY, int nWidth, int nHeight) {
        return strName + ' ' + std::to_string(nX) + ' ' + std::to_string(nY) + ' ' + std::to_string(nWidth) + ' ' +
               std::to_string(nHeight) + '\n';
    };
    std::string strLines = line("page", m_nPageX, m_nPageY, m_nPageWidth, m_nPageHeight);
    if (const std::optional<CBannerRect> banner = BannerRect()) {
        strLines += line("banner", banner->m_nLeft, banner->m_nTop, banner->m_nWidth,
                         banner->m_nBottom - banner->m_nTop);
    }
    // Hidden buttons are listed too, so Next and Finish always both appear, at one position.
    for (const auto& [pszName, pButton] : {std::pair{"back", m_pBack}, std::pair{"next", m_pNext},
                                           std::pair{"finish", m_pFinish}, std::pair{"cancel", m_pCancel}}) {
        strLines += line(std::string("button ") + pszName, pButton->x(), pButton->y(), pButton->w(), pButton->h());
    }
    if (m_pPageView != nullptr) {
        strLines += m_pPageView->DescribeLayout();
    }
    return strLines;
}

void CSheetWindow::PaintBanner() {
    // The whole window gets the button face first, so a page without a banner keeps no white from
    // an earlier page.
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, w(), h());
    const std::optional<CBannerRect> rect = BannerRect();
    if (!rect) {
        return;
    }
    const CBanner& banner = m_sheet.GetActivePage()->GetBanner();
    const int nLeft = rect->m_nLeft;
    const int nTop = rect->m_nTop;
    const int nWidth = rect->m_nWidth;
    const int nBottom = rect->m_nBottom;
    fl_color(FL_WHITE);
    // The white covers the full width and the margin above the banner, not just the text
    // rectangle.
    fl_rectf(0, 0, w(), nBottom);

    constexpr Fl_Align kAlign = FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP;
    fl_push_clip(nLeft, nTop, nWidth, nBottom - nTop);
    fl_color(FL_BLACK);
    fl_font(kDialogFontBold, m_units.FontSize());
    int nTitleWidth = nWidth;
    int nTitleHeight = 0;
    // With nWidth preset, fl_measure wraps at that width and returns the wrapped height; the last
    // argument 0 turns symbol drawing off.
    fl_measure(banner.m_strTitle.c_str(), nTitleWidth, nTitleHeight, 0);
    fl_draw(banner.m_strTitle.c_str(), nLeft, nTop, nWidth, nTitleHeight, kAlign, nullptr, 0);
    if (!banner.m_strSubtitle.empty()) {
        // The description gets the height left down to the banner's bottom, and the clip cuts what
        // does not fit.
        const int nSubtitleTop = nTop + nTitleHeight + m_units.Pixels(4);
        fl_font(kDialogFont, m_units.FontSize());
        fl_draw(banner.m_strSubtitle.c_str(), nLeft, nSubtitleTop, nWidth, nBottom - nSubtitleTop, kAlign,
                nullptr, 0);
    }
    fl_pop_clip();
}
