#pragma once

#include <string>

#include "ui/fltk/DisplayScale.h"

class Fl_Window;

// The few X11 calls that FLTK does not wrap. Kept apart because the X
// headers define macros (None, Status, ...) that clash with ordinary names.

// Opens the display named by DISPLAY and hands it to FLTK; false, with the
// reason in strWhyNot, when it cannot be opened or its server does not
// answer within 3 seconds (a stopped or hung server). FLTK, left to open it
// itself, would end the process.
[[nodiscard]] bool OpenDisplayForFltk(std::string& strWhyNot);

// What the desktop says about the scale: GDK_SCALE and QT_SCALE_FACTOR from
// the environment, Xft.dpi from the resource database of the open display
// (as xrdb sets it, and as Xft itself looks it up). The texts stay valid
// while the display is open.
[[nodiscard]] CScaleSettings ReadScaleSettings();

// Sets a text property of a shown window. The wizard publishes its state
// this way (_SFXWIZARD_PAGE: the active page's template number;
// _SFXWIZARD_TEXT: a message box's text), so that scripts and accessibility
// tools can follow it without reading pixels.
void SetWindowText(Fl_Window& window, const char* pszProperty, const std::string& strValue);
