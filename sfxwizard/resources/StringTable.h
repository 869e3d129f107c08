#pragma once

#include <string>
#include <string_view>

// The program's string table: every user-visible message by number.

// The text of string `nId`; empty when the table has no such string.
[[nodiscard]] std::string_view GetResourceString(int nId);

// `pattern` with every "%1" replaced by `insert`, which is inserted unchanged
// (a "%1" inside the insert stays as it is). Nothing else is interpreted.
[[nodiscard]] std::string FormatWithInsert(std::string_view pattern, std::string_view insert);

// FormatWithInsert of string `nId`.
[[nodiscard]] std::string FormatResourceString(int nId, std::string_view insert);
