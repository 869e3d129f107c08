/*
 * Draws the message box icons with FLTK primitives: a red disc with a white cross for Stop, a
 * yellow triangle with '!' for Exclamation, and a blue disc with '?' or 'i'. Every length is given
 * for the icon at 96 DPI and scaled to the widget's width by Part.
 */
#include "ui/fltk/MessageIcon.h"

#include "ui/fltk/FlDraw.h"

CMessageIcon::CMessageIcon(int nX, int nY, int nSize, EMessageBoxIcon eIcon)
    : Fl_Widget(nX, nY, nSize, nSize), m_eIcon(eIcon) {
    box(FL_NO_BOX);
}

int CMessageIcon::Part(int nAt96) const {
    // Rounds to the nearest pixel by adding half of kSizeAt96 before dividing: at 1.5 times the
    // size, Part(3) gives 5, which is 4.5 rounded up.
    return (nAt96 * w() + kSizeAt96 / 2) / kSizeAt96;
}

void CMessageIcon::DrawDisc(Fl_Color colour) const {
    fl_color(colour);
    // The pie fills the circle, and the arc then outlines the same circle in dark grey.
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_DARK3);
    fl_arc(x(), y(), w(), h(), 0, 360);
}

void CMessageIcon::DrawCentredGlyph(const char* pszGlyph, Fl_Color colour, int nSizeAt96) const {
    fl_color(colour);
    fl_font(FL_HELVETICA_BOLD, Part(nSizeAt96));
    fl_draw(pszGlyph, x(), y() + Part(1), w(), h(), FL_ALIGN_CENTER, nullptr, 0);
}

void CMessageIcon::draw() {
    const int nSize = w();
    switch (m_eIcon) {
    case EMessageBoxIcon::Stop: {
        DrawDisc(fl_rgb_color(204, 32, 32));
        fl_color(FL_WHITE);
        // Round caps and a width that scales with the icon; fl_line_style(0) afterwards restores
        // the default for all later drawing.
        fl_line_style(FL_SOLID | FL_CAP_ROUND, Part(4));
        const int nInset = Part(10);
        fl_line(x() + nInset, y() + nInset, x() + nSize - nInset, y() + nSize - nInset);
        fl_line(x() + nSize - nInset, y() + nInset, x() + nInset, y() + nSize - nInset);
        fl_line_style(0);
        break;
    }
    case EMessageBoxIcon::Exclamation: {
        const int nEdge = Part(1);
        const int nBase = nSize - Part(2);
        fl_color(fl_rgb_color(245, 197, 24));
        // Apex at the top centre, base Part(2) above the bottom.
        fl_polygon(x() + nSize / 2, y() + nEdge, x() + nSize - nEdge, y() + nBase, x() + nEdge, y() + nBase);
        fl_color(FL_DARK3);
        fl_loop(x() + nSize / 2, y() + nEdge, x() + nSize - nEdge, y() + nBase, x() + nEdge, y() + nBase);
        fl_color(FL_BLACK);
        fl_font(FL_HELVETICA_BOLD, Part(20));
        // The '!' is centred in the area below Part(8), so it sits in the wider lower part of the
        // triangle.
        fl_draw("!", x(), y() + Part(8), nSize, nSize - Part(8), FL_ALIGN_CENTER, nullptr, 0);
        break;
    }
    case EMessageBoxIcon::Question:
        DrawDisc(fl_rgb_color(32, 96, 200));
        DrawCentredGlyph("?", FL_WHITE, 22);
        break;
    case EMessageBoxIcon::Information:
        DrawDisc(fl_rgb_color(32, 96, 200));
        DrawCentredGlyph("i", FL_WHITE, 22);
        break;
    case EMessageBoxIcon::None:
        break;
    }
}
