#pragma once

// windows.h for the Windows front-end, with the wide calls named explicitly
// everywhere (the build defines UNICODE, but the code never relies on it).
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

// The wizard's text is UTF-8; the controls take UTF-16. Unlike the
// platform's strict conversion for names, text to show that is not valid
// UTF-8 shows replacement characters instead of vanishing.
std::wstring ToWide(std::string_view text);

// The text of a window, as UTF-8.
std::string GetWindowTextUtf8(HWND hwnd);
