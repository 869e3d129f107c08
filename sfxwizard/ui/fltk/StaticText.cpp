/*
 * Draws a static text itself with fl_draw, in the label font and size, and measures it the same
 * way for the layout code. The text and style setters redraw only on a real change. The global
 * fl_draw_shortcut flag is set only around one measure or draw call and put back to 0 after it.
 */
#include "ui/fltk/StaticText.h"

#include <utility>

#include "ui/fltk/FlDraw.h"

#include "resources/DialogTemplate.h"
#include "ui/fltk/DialogUnits.h"
#include "ui/fltk/PathEllipsis.h"

CStaticText::CStaticText(int nX, int nY, int nWidth, int nHeight) : Fl_Widget(nX, nY, nWidth, nHeight) {
    box(FL_FLAT_BOX);
    color(FL_BACKGROUND_COLOR);
    labelfont(kDialogFont);
}

void CStaticText::SetText(std::string strText) {
    if (strText != m_strText) {
        m_strText = std::move(strText);
        redraw();
    }
}

void CStaticText::SetStyle(std::uint32_t nStyle) {
    if (nStyle != m_nStyle) {
        m_nStyle = nStyle;
        redraw();
    }
}

void CStaticText::SetMnemonics(bool bMnemonics) {
    m_bMnemonics = bMnemonics;
    redraw();
}

int CStaticText::OneLineWidth() const {
    fl_font(labelfont(), labelsize());
    // A box at least two lines tall counts as wrapped: with a 16-pixel line, a 32-pixel box gives
    // -1 and a 20-pixel one is measured.
    if ((m_nStyle & ControlStyle::PathEllipsis) != 0 || h() >= 2 * fl_height()) {
        return -1;
    }
    int nWidth = 0;
    int nHeight = 0;
    fl_draw_shortcut = m_bMnemonics ? 1 : 0;
    // A zero width makes fl_measure lay the text out without wrapping at a width.
    fl_measure(m_strText.c_str(), nWidth, nHeight, 0);
    fl_draw_shortcut = 0;
    return nWidth;
}

void CStaticText::draw() {
    draw_box();
    fl_font(labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    Fl_Align align = FL_ALIGN_INSIDE;
    // Right wins over centre; with neither bit the text goes left, and centred text needs no
    // horizontal flag.
    if ((m_nStyle & ControlStyle::AlignRight) != 0) {
        align |= FL_ALIGN_RIGHT;
    } else if ((m_nStyle & ControlStyle::AlignCentre) == 0) {
        align |= FL_ALIGN_LEFT;
    }
    if ((m_nStyle & ControlStyle::VCentre) == 0) {
        align |= FL_ALIGN_TOP;
    }
    std::string strShown = m_strText;
    bool bMnemonics = m_bMnemonics;
    if ((m_nStyle & ControlStyle::PathEllipsis) != 0) {
        // Shortened to the box's width in the font set above and never wrapped; mnemonics go off
        // because a path may hold '&'.
        strShown = ShortenPathInMiddle(m_strText, w(), [](std::string_view text) {
            return fl_width(text.data(), static_cast<int>(text.size()));
        });
        bMnemonics = false;
    } else {
        align |= FL_ALIGN_WRAP;
    }
    fl_push_clip(x(), y(), w(), h());
    // The global switch of fl_draw: underline the letter after '&'.
    fl_draw_shortcut = bMnemonics ? 1 : 0;
    fl_draw(strShown.c_str(), x(), y(), w(), h(), align, nullptr, 0);
    fl_draw_shortcut = 0;
    fl_pop_clip();
}
