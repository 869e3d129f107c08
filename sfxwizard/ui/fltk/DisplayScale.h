#pragma once

// How much larger than at 96 DPI the wizard is drawn. FLTK 1.3 sizes fonts
// in pixels and knows nothing of the screen's resolution, so the graphical
// front-end scales its font and its dialog units itself.

// What the desktop says, each as the text it was given; nullptr where it
// says nothing.
struct CScaleSettings {
    const char* m_pszGdkScale = nullptr;      // environment GDK_SCALE: a whole factor, as GTK reads it
    const char* m_pszQtScaleFactor = nullptr; // environment QT_SCALE_FACTOR: a factor
    const char* m_pszXftDpi = nullptr;        // X resource Xft.dpi: dots per inch, 96 being 1
};

inline constexpr double kMinDisplayScale = 1.0;
inline constexpr double kMaxDisplayScale = 4.0;

// The first usable setting decides, in the order GDK_SCALE, QT_SCALE_FACTOR,
// Xft.dpi; they are not multiplied. A variable set for the session is the
// user's word for the programs started from it, where the desktop-wide
// resource is not, and GDK_SCALE also sizes the GTK folder chooser that the
// wizard opens. A setting that is not a positive number (empty, 0,
// negative, garbage, infinite) counts as absent. The result lies within
// kMinDisplayScale and kMaxDisplayScale: smaller text than at 96 DPI cannot
// be read, and four times fills the largest screens.
[[nodiscard]] double ChooseDisplayScale(const CScaleSettings& settings);
