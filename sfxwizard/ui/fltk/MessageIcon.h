#pragma once

#include <FL/Fl_Widget.H>

#include "ui/MessageBox.h"

// The icon of a message box, drawn with FLTK's primitives in a square of
// nSize pixels (32 at 96 DPI): a red disc with a white cross (stop), a
// yellow triangle with '!' (exclamation), a blue disc with '?' or 'i'
// (question, information).
class CMessageIcon : public Fl_Widget {
public:
    static constexpr int kSizeAt96 = 32;

    CMessageIcon(int nX, int nY, int nSize, EMessageBoxIcon eIcon);

protected:
    void draw() override;

private:
    // A length of the drawing at 96 DPI, at this icon's size.
    [[nodiscard]] int Part(int nAt96) const;
    void DrawDisc(Fl_Color colour) const;
    void DrawCentredGlyph(const char* pszGlyph, Fl_Color colour, int nSizeAt96) const;

    EMessageBoxIcon m_eIcon;
};
