#pragma once

#include <FL/Enumerations.H>

// The font that stands in for the templates' dialog font, and its bold
// variant for the banner title; its size is the one at 96 DPI, which the
// display's scale multiplies.
inline constexpr Fl_Font kDialogFont = FL_HELVETICA;
inline constexpr Fl_Font kDialogFontBold = FL_HELVETICA_BOLD;
inline constexpr Fl_Fontsize kDialogFontSize = 12;

// Dialog units to pixels, as the desktop converts them: a horizontal unit is
// a quarter of the dialog font's average character width, a vertical unit an
// eighth of its character height. The font is the dialog font at the
// display's scale, so the units grow with it; lengths that the desktop
// gives in pixels at 96 DPI (margins of message boxes, icons) grow by the
// scale itself.
class CDialogUnits {
public:
    CDialogUnits(int nCharWidth, int nCharHeight, Fl_Fontsize nFontSize = kDialogFontSize, double dScale = 1.0)
        : m_nCharWidth(nCharWidth), m_nCharHeight(nCharHeight), m_nFontSize(nFontSize), m_dScale(dScale) {}

    // Measures the dialog font at the display's scale (ChooseDisplayScale);
    // the display must be open.
    [[nodiscard]] static CDialogUnits ForDialogFont(double dScale);

    [[nodiscard]] int X(int nUnits) const { return Scale(nUnits, m_nCharWidth, 4); }
    [[nodiscard]] int Y(int nUnits) const { return Scale(nUnits, m_nCharHeight, 8); }
    [[nodiscard]] int CharWidth() const { return m_nCharWidth; }
    [[nodiscard]] int CharHeight() const { return m_nCharHeight; }
    // The dialog font's size in pixels.
    [[nodiscard]] Fl_Fontsize FontSize() const { return m_nFontSize; }
    // A length given in pixels at 96 DPI.
    [[nodiscard]] int Pixels(int nPixelsAt96) const;
    // The whole factor by which pixel pictures (icons) are enlarged, so that
    // every pixel of the drawing becomes a square of equal size.
    [[nodiscard]] int PictureFactor() const;

private:
    // n * nMul / nDiv, rounded to the nearest pixel.
    static int Scale(int n, int nMul, int nDiv) { return (n * nMul + nDiv / 2) / nDiv; }

    int m_nCharWidth;
    int m_nCharHeight;
    Fl_Fontsize m_nFontSize;
    double m_dScale;
};
