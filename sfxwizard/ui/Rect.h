#pragma once

// A rectangle, edges inclusive-exclusive as on the desktop: left/top inside,
// right/bottom just outside. Used for window rectangles (pixels, screen) and
// for banner rectangles (dialog units, page coordinates).
struct CRect {
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;

    [[nodiscard]] int Width() const { return m_nRight - m_nLeft; }
    [[nodiscard]] int Height() const { return m_nBottom - m_nTop; }
    // Empty: no area (a window that was never placed has an empty rectangle).
    [[nodiscard]] bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }

    friend bool operator==(const CRect&, const CRect&) = default;
};
