#pragma once

#include <FL/Enumerations.H>

// The font that stands in for the templates' dialog font, and its bold
// variant for the banner title.
inline constexpr Fl_Font kDialogFont = FL_HELVETICA;
inline constexpr Fl_Font kDialogFontBold = FL_HELVETICA_BOLD;
inline constexpr Fl_Fontsize kDialogFontSize = 12;

// Dialog units to pixels, as the desktop converts them: a horizontal unit is
// a quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height.
class CDialogUnits {
public:
    CDialogUnits(int nCharWidth, int nCharHeight) : m_nCharWidth(nCharWidth), m_nCharHeight(nCharHeight) {}

    // Measures the dialog font; the display must be open.
    [[nodiscard]] static CDialogUnits ForDialogFont();

    [[nodiscard]] int X(int nUnits) const { return Scale(nUnits, m_nCharWidth, 4); }
    [[nodiscard]] int Y(int nUnits) const { return Scale(nUnits, m_nCharHeight, 8); }
    [[nodiscard]] int CharWidth() const { return m_nCharWidth; }
    [[nodiscard]] int CharHeight() const { return m_nCharHeight; }

private:
    // n * nMul / nDiv, rounded to the nearest pixel.
    static int Scale(int n, int nMul, int nDiv) { return (n * nMul + nDiv / 2) / nDiv; }

    int m_nCharWidth;
    int m_nCharHeight;
};
