#pragma once

#include <windows.h>

#include <string_view>

// Keyboard and mouse input as the system's input queue delivers it
// (SendInput): it reaches whichever window has the focus or lies under the
// pointer, goes through the program's own message loop and dialog
// navigation, and cannot set a control's state behind the program's back.
// Each call throws std::runtime_error when the system refuses the input.

// Modifier keys held while a key is pressed.
enum EModifier : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };

// One key pressed and released, with the modifiers held around it.
void PressKey(WORD nVirtualKey, unsigned nModifiers = kNoModifier);

// Alt and a letter: a mnemonic.
void PressMnemonic(wchar_t letter);

// Each character typed with the key that makes it on the keyboard's
// layout (Shift as needed); a character that no key makes (a letter of
// another alphabet) as the Unicode packet that an input method sends.
void TypeText(std::wstring_view text);

// The pointer moved to the middle of the window, the left button pressed
// and released there.
void ClickWindow(HWND hwnd);

// The left button pressed at one point of the screen, the pointer moved to
// another in a few steps, and the button released there: a drag.
void Drag(POINT from, POINT to);
