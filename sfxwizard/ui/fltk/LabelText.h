#pragma once

#include <string>
#include <string_view>

// Control texts mark their mnemonic with '&' ("Bro&wse...", "&&" for one
// '&'). FLTK labels use the same mark when a widget draws shortcut labels,
// and read '@' as the start of a symbol.

// The lower-case mnemonic letter of a text, or 0 when it has none.
[[nodiscard]] char MnemonicOf(std::string_view text);

// The text as an FLTK label that shows it as written: '@' doubled, and '&'
// doubled too unless it marks a mnemonic (bMnemonic).
[[nodiscard]] std::string ToFltkLabel(std::string_view text, bool bMnemonic);
