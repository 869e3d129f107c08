#pragma once

class Fl_Pixmap;
class Fl_RGB_Image;

// The program's own icons, drawn here as XPM pictures of 32 x 32 pixels:
// IDI_APP (128, an open carton with an arrow going in) and IDI_OVERWRITE
// (136, a sheet over another with a warning sign).

// The icon with this resource number, or nullptr for an unknown one.
[[nodiscard]] Fl_Pixmap* GetIconPixmap(int nIconId);

// Icon 128 in the form that windows take as their icon.
[[nodiscard]] const Fl_RGB_Image* GetAppIconImage();
