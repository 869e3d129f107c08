#include "ui/fltk/DialogUnits.h"

#include <cmath>

#include "ui/fltk/FlDraw.h"

// The average width is taken over the 52 Latin letters and rounded the way
// the desktop computes its dialog base units.
CDialogUnits CDialogUnits::ForDialogFont() {
    fl_font(kDialogFont, kDialogFontSize);
    const double dLetters = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int nAverage = (static_cast<int>(std::lround(dLetters)) / 26 + 1) / 2;
    return CDialogUnits(nAverage > 0 ? nAverage : 1, fl_height() > 0 ? fl_height() : 1);
}
