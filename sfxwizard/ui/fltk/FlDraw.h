#pragma once

// FLTK's drawing header brings in the X headers, whose macros clash with
// ordinary names of this program (EMessageBoxIcon::None, ControlStyle::None).
// Drawing code needs none of those macros.
#include <FL/fl_draw.H>

#undef None
#undef Status
#undef Bool
#undef Success
#undef Always
