#pragma once

class Fl_Image;
class Fl_RGB_Image;

// The program's own icons, drawn here as XPM pictures of 32 x 32 pixels:
// IDI_APP (128, an open carton with an arrow going in) and IDI_OVERWRITE
// (136, a sheet over another with a warning sign).

// The icon with this resource number, every pixel of the drawing made a
// square of nFactor x nFactor pixels; nullptr for an unknown number.
[[nodiscard]] Fl_Image* GetIconImage(int nIconId, int nFactor);

// Icon 128 in the form that windows take as their icon (the window manager
// scales it as it needs).
[[nodiscard]] const Fl_RGB_Image* GetAppIconImage();
