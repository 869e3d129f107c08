/*
 * Turns the desktop's scale settings, each given as text, into one drawing scale: GDK_SCALE if it
 * is a whole positive number, else QT_SCALE_FACTOR if positive, else Xft.dpi divided by 96, else
 * 1. The result is then held between the minimum and maximum.
 */
#include "ui/fltk/DisplayScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

// Text of blanks only, or empty text, gives an empty view, which PositiveNumber refuses.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole text as a finite number above zero; nothing for anything else.
// from_chars reads the same in every locale, unlike strtod.
std::optional<double> PositiveNumber(const char* pszText) {
    if (pszText == nullptr) {
        return std::nullopt;
    }
    const std::string_view text = TrimBlanks(pszText);
    double dValue = 0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), dValue);
    // Trailing text such as "1.5x" leaves pEnd short of the end and is refused; from_chars also
    // reads "inf", which isfinite refuses.
    if (text.empty() || error != std::errc() || pEnd != text.data() + text.size() || !std::isfinite(dValue) ||
        dValue <= 0) {
        return std::nullopt;
    }
    return dValue;
}

// GTK takes only whole factors.
std::optional<double> WholeFactor(const char* pszText) {
    const std::optional<double> value = PositiveNumber(pszText);
    // GDK_SCALE=1.5 fails here, counts as absent, and QT_SCALE_FACTOR is tried next.
    if (!value || *value != std::floor(*value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

double ChooseDisplayScale(const CScaleSettings& settings) {
    constexpr double kReferenceDpi = 96.0;
    std::optional<double> scale = WholeFactor(settings.m_pszGdkScale);
    if (!scale) {
        scale = PositiveNumber(settings.m_pszQtScaleFactor);
    }
    if (!scale) {
        if (const std::optional<double> dpi = PositiveNumber(settings.m_pszXftDpi)) {
            // For example, Xft.dpi 144 gives 1.5, and 48 gives 0.5, which the clamp below raises
            // to 1.
            scale = *dpi / kReferenceDpi;
        }
    }
    return std::clamp(scale.value_or(kMinDisplayScale), kMinDisplayScale, kMaxDisplayScale);
}
