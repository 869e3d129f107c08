#pragma once

#include <FL/Fl_Widget.H>

#include "ui/MessageBox.h"

// The icon of a message box, 32 x 32 pixels, drawn with FLTK's primitives:
// a red disc with a white cross (stop), a yellow triangle with '!'
// (exclamation), a blue disc with '?' or 'i' (question, information).
class CMessageIcon : public Fl_Widget {
public:
    static constexpr int kSize = 32;

    CMessageIcon(int nX, int nY, EMessageBoxIcon eIcon);

protected:
    void draw() override;

private:
    void DrawDisc(Fl_Color colour) const;
    void DrawCentredGlyph(const char* pszGlyph, Fl_Color colour, int nSize) const;

    EMessageBoxIcon m_eIcon;
};
