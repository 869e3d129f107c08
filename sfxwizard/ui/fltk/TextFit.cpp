/*
 * Fits boxes in one pass, in order of left edges. A short box takes free room up to its row
 * neighbour or nRight, then what that neighbour can spare, which moves the neighbour's left edge
 * right. Boxes change in place in the span.
 */
#include "ui/fltk/TextFit.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

int RightOf(const CTextBox& box) {
    return box.m_nLeft + box.m_nWidth;
}

bool OnOneRow(const CTextBox& a, const CTextBox& b) {
    // Spans must overlap strictly: boxes with tops 0 and 10, both 10 high, are on different rows.
    return a.m_nTop < b.m_nTop + b.m_nHeight && b.m_nTop < a.m_nTop + a.m_nHeight;
}

// The nearest box to the right of boxes[i] on its row, or nullptr.
CTextBox* NextOnRow(std::span<CTextBox> boxes, std::size_t i) {
    CTextBox* pNext = nullptr;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
        CTextBox& other = boxes[j];
        if (j != i && other.m_nLeft >= RightOf(boxes[i]) && OnOneRow(boxes[i], other) &&
            (pNext == nullptr || other.m_nLeft < pNext->m_nLeft)) {
            pNext = &other;
        }
    }
    return pNext;
}

} // namespace

void FitBoxesToText(std::span<CTextBox> boxes, int nRight, int nMinGap) {
    // From left to right, so that a box has given way before the one after
    // it asks for room.
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps boxes with equal left edges in span order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].m_nLeft < boxes[b].m_nLeft; });
    for (const std::size_t i : order) {
        CTextBox& box = boxes[i];
        int nMissing = box.m_nNeed - box.m_nWidth;
        if (box.m_nNeed == CTextBox::kNoText || !box.m_bGrows || nMissing <= 0) {
            continue;
        }
        CTextBox* pNext = NextOnRow(boxes, i);
        const int nLimit = pNext == nullptr
                               ? nRight
                               : std::min(nRight, pNext->m_nLeft - std::min(nMinGap, pNext->m_nLeft - RightOf(box)));
        const int nFree = std::clamp(nLimit - RightOf(box), 0, nMissing);
        box.m_nWidth += nFree;
        nMissing -= nFree;
        // E.g. right edge 60, 30 missing, next box at 75, 40 wide needing 30, gap 3: the limit 72
        // gives 12, the next box spares 10 and moves to 85, and 8 stay missing.
        if (nMissing > 0 && pNext != nullptr && pNext->m_nNeed != CTextBox::kNoText) {
            const int nSpare = std::clamp(pNext->m_nWidth - pNext->m_nNeed, 0, nMissing);
            pNext->m_nLeft += nSpare;
            pNext->m_nWidth -= nSpare;
            box.m_nWidth += nSpare;
        }
    }
}
