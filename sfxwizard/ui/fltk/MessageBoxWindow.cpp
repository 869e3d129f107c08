/*
 * Builds and runs the wizard's own modal message box with FLTK. The constructor lays out the icon,
 * the text and a centred row of buttons from the box's answers. RunMessageBox then turns the event
 * loop until m_nResult is set. A button, Enter, Escape or the close box sets m_nResult; an answer
 * of 0 keeps the box open.
 */
#include "ui/fltk/MessageBoxWindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include "ui/fltk/FlDraw.h"

#include "resources/DialogTemplate.h"
#include "ui/fltk/KeyInput.h"
#include "ui/fltk/LabelText.h"
#include "ui/fltk/MessageIcon.h"
#include "ui/fltk/StaticText.h"
#include "ui/fltk/XWindowSystem.h"

namespace {

// Lengths in pixels at 96 DPI.
constexpr int kMargin = 12;
constexpr int kButtonGap = 6;
// The widest the text may run before fl_measure wraps it.
constexpr int kTextWidth = 360;

class CMessageBoxWindow : public Fl_Double_Window {
public:
    CMessageBoxWindow(const CMessageBox& box, const CDialogUnits& units);

    [[nodiscard]] int GetResult() const { return m_nResult; }
    void FocusDefault();
    int handle(int nEvent) override;

private:
    static void OnButton(Fl_Widget* pButton, void* pWindow);
    static void OnClose(Fl_Widget* pWindow, void* pData);
    // The answer of a button of this box, or 0.
    [[nodiscard]] int AnswerOf(const Fl_Widget* pButton) const;

    const CMessageBox& m_box;
    std::vector<Fl_Button*> m_buttons; // in the order of m_box.GetButtons()
    int m_nResult = 0;
};

CMessageBoxWindow::CMessageBoxWindow(const CMessageBox& box, const CDialogUnits& units)
    : Fl_Double_Window(100, 100), m_box(box) {
    xclass("SfxMessageBox");
    copy_label(box.m_strCaption.c_str());

    const int nMargin = units.Pixels(kMargin);
    const int nButtonGap = units.Pixels(kButtonGap);
    const int nIconSize = units.Pixels(CMessageIcon::kSizeAt96);
    const bool bIcon = box.m_eIcon != EMessageBoxIcon::None;
    const int nTextX = nMargin + (bIcon ? nIconSize + nMargin : 0);
    fl_font(kDialogFont, units.FontSize());
    int nTextWidth = units.Pixels(kTextWidth);
    int nTextHeight = 0;
    // fl_measure wraps at the width it is given and writes back the width and height used; it
    // measures in the current font, so fl_font must come first.
    fl_measure(box.m_strText.c_str(), nTextWidth, nTextHeight, 0);
    // The width is at least 1 even for an empty text, plus two pixels at 96 DPI.
    nTextWidth = std::max(nTextWidth, 1) + units.Pixels(2);
    // A one-line text beside an icon gets the icon's height and is then centred in it (VCentre
    // below).
    const int nBodyHeight = std::max(nTextHeight, bIcon ? nIconSize : 0);

    const std::span<const int> answers = box.GetButtons();
    const int nButtonWidth = units.X(50);
    const int nButtonHeight = units.Y(14);
    const int nCount = static_cast<int>(answers.size());
    // For example, three buttons 75 wide with gaps of 9 make a row 3*75 + 2*9 = 243 wide.
    const int nRowWidth = nCount * nButtonWidth + (nCount - 1) * nButtonGap;
    // The box is as wide as the text column or the button row, whichever needs more, each with its
    // margins.
    const int nWidth = std::max(nTextX + nTextWidth + nMargin, nRowWidth + 2 * nMargin);
    // The buttons sit a margin below the taller of text and icon, plus four pixels at 96 DPI.
    const int nButtonY = nMargin + nBodyHeight + nMargin + units.Pixels(4);
    size(nWidth, nButtonY + nButtonHeight + nMargin);

    if (bIcon) {
        // Widgets made with new between the window's construction and end() become its children
        // and are deleted with it.
        new CMessageIcon(nMargin, nMargin, nIconSize, box.m_eIcon);
    }
    auto* pText = new CStaticText(nTextX, nMargin, nTextWidth, nBodyHeight);
    pText->labelsize(units.FontSize());
    pText->SetText(box.m_strText);
    pText->SetStyle(nTextHeight < nBodyHeight ? ControlStyle::VCentre : ControlStyle::None);

    int nX = (nWidth - nRowWidth) / 2;
    for (const int nAnswer : answers) {
        const std::string strLabel = ToFltkLabel(GetButtonText(nAnswer), true);
        auto* pButton = new Fl_Button(nX, nButtonY, nButtonWidth, nButtonHeight);
        pButton->copy_label(strLabel.c_str());
        pButton->labelfont(kDialogFont);
        pButton->labelsize(units.FontSize());
        // Each button reports to the window, which maps the widget back to an answer through its
        // index in m_buttons.
        pButton->callback(OnButton, this);
        m_buttons.push_back(pButton);
        nX += nButtonWidth + nButtonGap;
    }
    end();
    // The window callback runs when the window manager's close box is used.
    callback(OnClose, this);
}

int CMessageBoxWindow::AnswerOf(const Fl_Widget* pButton) const {
    const auto it = std::find(m_buttons.begin(), m_buttons.end(), pButton);
    // The two are parallel: a button's index in m_buttons is its answer's index in GetButtons(). A
    // widget that is not found, such as a null focus, gives 0.
    return it == m_buttons.end() ? 0 : m_box.GetButtons()[static_cast<std::size_t>(it - m_buttons.begin())];
}

void CMessageBoxWindow::FocusDefault() {
    const int nDefault = m_box.GetDefaultButton();
    for (Fl_Button* pButton : m_buttons) {
        if (AnswerOf(pButton) == nDefault) {
            pButton->take_focus();
        }
    }
}

void CMessageBoxWindow::OnButton(Fl_Widget* pButton, void* pWindow) {
    auto& window = *static_cast<CMessageBoxWindow*>(pWindow);
    window.m_nResult = window.AnswerOf(pButton);
}

void CMessageBoxWindow::OnClose(Fl_Widget* /*pWindow*/, void* pData) {
    auto& window = *static_cast<CMessageBoxWindow*>(pData);
    // An Escape result of 0 leaves m_nResult at 0, so the box stays open.
    window.m_nResult = window.m_box.GetEscapeResult();
}

// Enter chooses the button that has the focus (the default one until the
// user moves the focus), whatever the mouse pointer is over.
int CMessageBoxWindow::handle(int nEvent) {
    // FLTK sends FL_SHORTCUT when no widget took the FL_KEYBOARD event, so both are checked.
    if (nEvent == FL_KEYBOARD || nEvent == FL_SHORTCUT) {
        if (IsEscapeKey()) {
            m_nResult = m_box.GetEscapeResult();
            return 1;
        }
        if (IsEnterKey()) {
            // A focus on anything other than one of this box's buttons falls back to the default
            // answer.
            const int nFocused = AnswerOf(Fl::focus());
            m_nResult = nFocused != 0 ? nFocused : m_box.GetDefaultButton();
            return 1;
        }
    }
    // Other keys, Tab and the arrows among them, go on to FLTK's normal focus handling.
    return Fl_Double_Window::handle(nEvent);
}

} // namespace

int RunMessageBox(const CMessageBox& box, const CDialogUnits& units, Fl_Window* pOwner, bool bWaitCursor) {
    CMessageBoxWindow window(box, units);
    // A hidden owner has no place to centre on, so the box then centres on the screen.
    if (pOwner != nullptr && pOwner->shown() != 0) {
        window.position(pOwner->x() + (pOwner->w() - window.w()) / 2, pOwner->y() + (pOwner->h() - window.h()) / 2);
    } else {
        window.position((Fl::w() - window.w()) / 2, (Fl::h() - window.h()) / 2);
    }
    window.set_modal();
    window.show();
    SetWindowText(window, "_SFXWIZARD_TEXT", box.m_strText);
    if (bWaitCursor) {
        window.cursor(FL_CURSOR_WAIT);
    }
    // After show(), so the default button starts with the focus and Enter chooses it.
    window.FocusDefault();
    // Each wait handles pending events; any callback that sets a nonzero result ends the loop.
    while (window.GetResult() == 0) {
        Fl::wait();
    }
    // The window is a local, so its children go with it on return.
    window.hide();
    return window.GetResult();
}
