/*
 * ChooseDisplayScale is given three optional texts, GDK_SCALE, QT_SCALE_FACTOR and Xft.dpi, and
 * the first usable one decides, with 1.0 when none is. GDK_SCALE counts only as a positive whole
 * number: "1.5", "0" and "-2" fall through to the next setting. Xft.dpi is divided by 96, so 144
 * gives 1.5 and " 120.0\t" gives 1.25, while text that is no finite number or has trailing letters
 * gives 1.0. Every result lies between 1.0 and 4.0.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "ui/fltk/DisplayScale.h"

namespace {

struct CScaleCase {
    const char* m_pszName;
    CScaleSettings m_settings;
    double m_dExpected;
};

// A null setting prints as "(unset)", since streaming a null char pointer is undefined.
void PrintTo(const CScaleCase& c, std::ostream* pOut) {
    const auto text = [](const char* psz) { return psz == nullptr ? "(unset)" : psz; };
    *pOut << c.m_pszName << ": GDK_SCALE " << text(c.m_settings.m_pszGdkScale) << ", QT_SCALE_FACTOR "
          << text(c.m_settings.m_pszQtScaleFactor) << ", Xft.dpi " << text(c.m_settings.m_pszXftDpi);
}

class DisplayScaleTest : public testing::TestWithParam<CScaleCase> {};

// EXPECT_DOUBLE_EQ allows a few units in the last place of rounding.
TEST_P(DisplayScaleTest, FirstUsableSettingDecidesWithinBounds) {
    EXPECT_DOUBLE_EQ(ChooseDisplayScale(GetParam().m_settings), GetParam().m_dExpected);
}

// The name generator uses m_pszName, so every case name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayScaleTest,
    testing::Values(
        CScaleCase{"NothingSaid", {}, 1.0},
        CScaleCase{"XftDpi96", {nullptr, nullptr, "96"}, 1.0},
        CScaleCase{"XftDpi144", {nullptr, nullptr, "144"}, 1.5},
        CScaleCase{"XftDpi192", {nullptr, nullptr, "192"}, 2.0},
        CScaleCase{"XftDpiWithBlanksAndFraction", {nullptr, nullptr, " 120.0\t"}, 1.25},
        CScaleCase{"XftDpiBelow96ReadsAsAt96", {nullptr, nullptr, "72"}, 1.0},
        CScaleCase{"XftDpiHugeIsBounded", {nullptr, nullptr, "1e9"}, 4.0},
        CScaleCase{"XftDpiZero", {nullptr, nullptr, "0"}, 1.0},
        CScaleCase{"XftDpiNegative", {nullptr, nullptr, "-192"}, 1.0},
        CScaleCase{"XftDpiGarbage", {nullptr, nullptr, "big"}, 1.0},
        CScaleCase{"XftDpiTrailingGarbage", {nullptr, nullptr, "192dpi"}, 1.0},
        CScaleCase{"XftDpiEmpty", {nullptr, nullptr, ""}, 1.0},
        CScaleCase{"XftDpiNotANumber", {nullptr, nullptr, "nan"}, 1.0},
        CScaleCase{"XftDpiInfinite", {nullptr, nullptr, "inf"}, 1.0},
        CScaleCase{"XftDpiOutOfRange", {nullptr, nullptr, "1e400"}, 1.0},
        CScaleCase{"GdkScaleWinsOverXftDpi", {"2", nullptr, "144"}, 2.0},
        CScaleCase{"GdkScaleOneWinsOverXftDpi", {"1", nullptr, "192"}, 1.0},
        CScaleCase{"GdkScaleWinsOverQt", {"3", "1.5", nullptr}, 3.0},
        CScaleCase{"GdkScaleFractionIsNotGtks", {"1.5", nullptr, "192"}, 2.0},
        CScaleCase{"GdkScaleZeroFallsThrough", {"0", "1.25", "192"}, 1.25},
        CScaleCase{"GdkScaleNegativeFallsThrough", {"-2", nullptr, "144"}, 1.5},
        CScaleCase{"GdkScaleHugeIsBounded", {"1000000000000", nullptr, nullptr}, 4.0},
        CScaleCase{"QtScaleWinsOverXftDpi", {nullptr, "1.25", "192"}, 1.25},
        CScaleCase{"QtScaleGarbageFallsThrough", {nullptr, "x2", "192"}, 2.0},
        CScaleCase{"QtScaleSmallIsBounded", {nullptr, "0.5", nullptr}, 1.0}),
    [](const testing::TestParamInfo<CScaleCase>& caseInfo) { return std::string(caseInfo.param.m_pszName); });

} // namespace
