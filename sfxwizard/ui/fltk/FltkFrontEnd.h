#pragma once

#include <memory>
#include <string>

#include "ui/FrontEnd.h"

// The wizard as a window on the X desktop, drawn with FLTK.
//
// Returns nullptr, with the reason in strWhyNot, when no display can be
// opened (the caller then falls back to the console front-end). The display
// is opened here first because FLTK, left to open it itself, ends the
// process when it cannot.
[[nodiscard]] std::unique_ptr<CFrontEnd> CreateGraphicalFrontEnd(std::string& strWhyNot);
