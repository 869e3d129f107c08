#include "ui/fltk/DialogUnits.h"

#include <algorithm>
#include <cmath>

#include "ui/fltk/FlDraw.h"

// The average width is taken over the 52 Latin letters and rounded the way
// the desktop computes its dialog base units.
CDialogUnits CDialogUnits::ForDialogFont(double dScale) {
    const auto nFontSize = static_cast<Fl_Fontsize>(std::lround(kDialogFontSize * dScale));
    fl_font(kDialogFont, nFontSize);
    const double dLetters = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int nAverage = (static_cast<int>(std::lround(dLetters)) / 26 + 1) / 2;
    return CDialogUnits(nAverage > 0 ? nAverage : 1, fl_height() > 0 ? fl_height() : 1, nFontSize, dScale);
}

int CDialogUnits::Pixels(int nPixelsAt96) const {
    return static_cast<int>(std::lround(nPixelsAt96 * m_dScale));
}

int CDialogUnits::PictureFactor() const {
    return std::max(1, static_cast<int>(std::lround(m_dScale)));
}
