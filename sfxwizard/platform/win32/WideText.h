#pragma once

#include <optional>
#include <string>
#include <string_view>

// The program keeps its text in UTF-8 and talks to Windows through the wide
// (UTF-16) calls, so every name works whatever the ANSI code page is.

// UTF-16 for a UTF-8 text; nullopt when the text is not valid UTF-8 or holds
// a NUL (a NUL would cut a name short behind the caller's back).
std::optional<std::wstring> WidenUtf8(std::string_view text);

// UTF-16 for a text to show: what is not valid UTF-8 becomes U+FFFD, a NUL
// stays, and only a text beyond the system's length limit comes back empty.
std::wstring WidenUtf8Leniently(std::string_view text);

// UTF-8 for a UTF-16 text from the system; unpaired surrogates become U+FFFD.
std::string NarrowToUtf8(std::wstring_view text);
