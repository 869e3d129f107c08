#include "ui/fltk/MessageIcon.h"

#include "ui/fltk/FlDraw.h"

CMessageIcon::CMessageIcon(int nX, int nY, EMessageBoxIcon eIcon)
    : Fl_Widget(nX, nY, kSize, kSize), m_eIcon(eIcon) {
    box(FL_NO_BOX);
}

void CMessageIcon::DrawDisc(Fl_Color colour) const {
    fl_color(colour);
    fl_pie(x(), y(), kSize, kSize, 0, 360);
    fl_color(FL_DARK3);
    fl_arc(x(), y(), kSize, kSize, 0, 360);
}

void CMessageIcon::DrawCentredGlyph(const char* pszGlyph, Fl_Color colour, int nSize) const {
    fl_color(colour);
    fl_font(FL_HELVETICA_BOLD, nSize);
    fl_draw(pszGlyph, x(), y() + 1, kSize, kSize, FL_ALIGN_CENTER, nullptr, 0);
}

void CMessageIcon::draw() {
    switch (m_eIcon) {
    case EMessageBoxIcon::Stop: {
        DrawDisc(fl_rgb_color(204, 32, 32));
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
        const int nInset = 10;
        fl_line(x() + nInset, y() + nInset, x() + kSize - nInset, y() + kSize - nInset);
        fl_line(x() + kSize - nInset, y() + nInset, x() + nInset, y() + kSize - nInset);
        fl_line_style(0);
        break;
    }
    case EMessageBoxIcon::Exclamation:
        fl_color(fl_rgb_color(245, 197, 24));
        fl_polygon(x() + kSize / 2, y() + 1, x() + kSize - 1, y() + kSize - 2, x() + 1, y() + kSize - 2);
        fl_color(FL_DARK3);
        fl_loop(x() + kSize / 2, y() + 1, x() + kSize - 1, y() + kSize - 2, x() + 1, y() + kSize - 2);
        fl_color(FL_BLACK);
        fl_font(FL_HELVETICA_BOLD, 20);
        fl_draw("!", x(), y() + 8, kSize, kSize - 8, FL_ALIGN_CENTER, nullptr, 0);
        break;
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
