#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the screen shows of a window, frame included: its width and height
// as two 32-bit words, then its pixels as 0x00RRGGBB words, top row first.
// Empty when the window has no place on the screen or cannot be copied.
[[nodiscard]] std::vector<std::uint8_t> TakeWindowPicture(HWND hwnd);

// The same of a rectangle of the screen.
[[nodiscard]] std::vector<std::uint8_t> TakeScreenPicture(const RECT& rc);

// The pixel at (x, y) of a picture, 0x00RRGGBB; x and y from its top left.
[[nodiscard]] std::uint32_t PixelAt(const std::vector<std::uint8_t>& picture, int x, int y);

// Whether a picture has fewer than three colours: nothing was drawn.
[[nodiscard]] bool IsBlankPicture(const std::vector<std::uint8_t>& picture);

// Writes a picture from TakeWindowPicture as a 24-bit PNG. Throws
// std::runtime_error when it cannot be written, or is blank (fewer than
// three colours: nothing was drawn).
void SaveWindowPicture(const std::vector<std::uint8_t>& picture, const std::wstring& path);
