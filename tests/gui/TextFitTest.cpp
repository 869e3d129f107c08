#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "ui/fltk/TextFit.h"

namespace {

constexpr int kNoText = CTextBox::kNoText;
constexpr int kRight = 300; // the window's right edge
constexpr int kGap = 5;     // what is kept free before the next box

CTextBox Box(int nLeft, int nTop, int nWidth, int nHeight, int nNeed, bool bGrows = true) {
    return CTextBox{nLeft, nTop, nWidth, nHeight, nNeed, bGrows};
}

// Left edge and width of every box after the fit.
struct CPlace {
    int m_nLeft;
    int m_nWidth;
    bool operator==(const CPlace&) const = default;
};

void PrintTo(const CPlace& place, std::ostream* pOut) {
    *pOut << "from " << place.m_nLeft << " " << place.m_nWidth << " wide";
}

std::vector<CPlace> Fit(std::initializer_list<CTextBox> input) {
    std::vector<CTextBox> boxes(input);
    FitBoxesToText(boxes, kRight, kGap);
    std::vector<CPlace> places;
    for (const CTextBox& box : boxes) {
        places.push_back(CPlace{box.m_nLeft, box.m_nWidth});
    }
    return places;
}

TEST(TextFitTest, TextThatFitsKeepsItsBox) {
    EXPECT_EQ(Fit({Box(10, 10, 100, 20, 80), Box(10, 40, 100, 20, kNoText)}),
              (std::vector<CPlace>{{10, 100}, {10, 100}}));
}

TEST(TextFitTest, AloneOnItsRowGrowsToItsTextUpToTheRightEdge) {
    // The licence's accept button, and one whose text is wider than the page.
    EXPECT_EQ(Fit({Box(10, 10, 150, 20, 185), Box(10, 40, 150, 20, 400)}),
              (std::vector<CPlace>{{10, 185}, {10, 290}}));
}

TEST(TextFitTest, GrowsUpToTheNextBoxOfItsRowKeepingTheGap) {
    // A label before an edit: it takes the wide gap, less what stays free.
    EXPECT_EQ(Fit({Box(10, 10, 50, 20, 100), Box(100, 12, 150, 20, kNoText)}),
              (std::vector<CPlace>{{10, 85}, {100, 150}}));
}

TEST(TextFitTest, TemplateGapNarrowerThanTheKeptGapStays) {
    EXPECT_EQ(Fit({Box(10, 10, 50, 20, 80), Box(63, 10, 100, 20, kNoText)}),
              (std::vector<CPlace>{{10, 50}, {63, 100}}));
}

TEST(TextFitTest, NextBoxGivesWayOnItsLeftByWhatItsTextSpares) {
    // The free-space field of a large disk and the verdict "OK" after it:
    // the verdict keeps its right edge and gives exactly the missing width.
    EXPECT_EQ(Fit({Box(90, 100, 130, 12, 150), Box(225, 100, 50, 12, 20)}),
              (std::vector<CPlace>{{90, 150}, {245, 30}}));
    // It gives no more than it spares; the field stays short.
    EXPECT_EQ(Fit({Box(90, 100, 130, 12, 200), Box(225, 100, 50, 12, 40)}),
              (std::vector<CPlace>{{90, 140}, {235, 40}}));
}

TEST(TextFitTest, HiddenBoxGivesAllItsWidth) {
    EXPECT_EQ(Fit({Box(90, 100, 130, 12, 200), Box(225, 100, 50, 12, 0)}),
              (std::vector<CPlace>{{90, 180}, {275, 0}}));
}

TEST(TextFitTest, BoxWithoutTextOrWithoutSpareDoesNotMove) {
    EXPECT_EQ(Fit({Box(10, 50, 200, 14, 260), Box(220, 49, 50, 16, kNoText)}),
              (std::vector<CPlace>{{10, 205}, {220, 50}}));
    // Its text fills it: nothing to spare.
    EXPECT_EQ(Fit({Box(10, 50, 200, 14, 260), Box(220, 49, 50, 16, 50)}),
              (std::vector<CPlace>{{10, 205}, {220, 50}}));
}

TEST(TextFitTest, BoxesOfOtherRowsAreNoObstacle) {
    // The required-space field has the verdict below its row, not on it.
    EXPECT_EQ(Fit({Box(90, 80, 130, 12, 190), Box(225, 100, 50, 12, 45)}),
              (std::vector<CPlace>{{90, 190}, {225, 50}}));
}

TEST(TextFitTest, RightAlignedTextDoesNotGrowButGivesWay) {
    EXPECT_EQ(Fit({Box(10, 10, 100, 20, 150, false)}), (std::vector<CPlace>{{10, 100}}));
    EXPECT_EQ(Fit({Box(10, 10, 100, 20, 120), Box(115, 10, 100, 20, 60, false)}),
              (std::vector<CPlace>{{10, 120}, {135, 80}}));
}

TEST(TextFitTest, BoxThatGaveWayStillFitsItsOwnText) {
    // Order of the template is not the order on the row: the left box asks
    // first, takes the gap down to the kept one, and the box that gave way
    // keeps at least its text's width.
    EXPECT_EQ(Fit({Box(150, 10, 100, 20, 60), Box(10, 10, 130, 20, 200)}),
              (std::vector<CPlace>{{190, 60}, {10, 175}}));
}

TEST(TextFitTest, NothingGrowsPastTheRightEdgeFromThere) {
    EXPECT_EQ(Fit({Box(250, 10, 60, 20, 90)}), (std::vector<CPlace>{{250, 60}}));
}

} // namespace
