#pragma once

#include <windows.h>

#include <string>

// Whether every visible control of a window lies wholly inside that
// window's client area, and a child window (a page of the wizard) wholly
// inside its parent's client area, clear of its visible siblings (the
// wizard's line and buttons). Empty when so; otherwise one line per
// control that sticks out, with its number and the rectangles in screen
// pixels.
[[nodiscard]] std::string FindClippedControls(HWND hwnd);
