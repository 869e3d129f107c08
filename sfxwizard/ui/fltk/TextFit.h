#pragma once

#include <span>

// Fitting the boxes of a dialog's controls to their texts. The templates
// were drawn for the desktop's dialog font; in another font a text may need
// more than its box, while the dialog units keep the template's proportions.
// Such a box grows to the right, as far as the layout has room, and the
// rest of the template stays where it was.

struct CTextBox {
    // The width of a box whose text is not laid out on one line (an edit the
    // user types into, wrapped text, a picture): it neither grows nor gives
    // way.
    static constexpr int kNoText = -1;

    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The width its text needs on one line (0 for a hidden control), or
    // kNoText.
    int m_nNeed = kNoText;
    // False for text aligned to the right, which may give way on its left
    // but would move away from its anchor if it grew.
    bool m_bGrows = true;
};

// Widens every box whose text needs more than its width: first into the free
// room on its right, up to nRight and nMinGap short of the next box of its
// row (one that overlaps it vertically), then into what that next box can
// spare beyond its own text, which it gives up on its left side. No box
// grows past nRight or into another, so a text may still need more than it
// gets. The boxes come at their template positions, which do not overlap.
void FitBoxesToText(std::span<CTextBox> boxes, int nRight, int nMinGap);
