#pragma once

#include "ui/MessageBox.h"
#include "ui/fltk/DialogUnits.h"

class Fl_Window;

// Shows a message box modally over pOwner (centred on it, or on the screen
// when there is none) and returns the number of the button chosen. The
// box's default button has the focus, so Enter chooses it; Escape and the
// close box answer box.GetEscapeResult() and do nothing when that is 0.
// bWaitCursor: the box keeps the wait cursor that the program shows.
[[nodiscard]] int RunMessageBox(const CMessageBox& box, const CDialogUnits& units, Fl_Window* pOwner,
                                bool bWaitCursor);
