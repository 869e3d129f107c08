#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the console wizard: control texts without their mnemonic
// marks, answer letters, word wrapping and the text progress bar.

// "Bro&wse..." -> "Browse..."; "&&" stands for one '&'.
[[nodiscard]] std::string StripMnemonic(std::string_view text);

// The answer letter of each text, lower case, all different and none of
// `reserved`: the mnemonic letter when it is free, else the first free
// initial of its words from the last word to the first ("Skip All" -> 'a'
// unless taken, then 's'), else its first free letter; 0 when none is free.
[[nodiscard]] std::vector<char> AssignAnswerLetters(const std::vector<std::string>& texts,
                                                    std::string_view reserved = {});

// The text's lines (split at line ends, CRs dropped), each word-wrapped to at
// most nWidth characters where it has blanks to break at.
[[nodiscard]] std::vector<std::string> WrapText(std::string_view text, std::size_t nWidth);

// "[#########...........]  45%" for a position within a range; an empty
// range reads 0%.
[[nodiscard]] std::string FormatProgressBar(int nLower, int nUpper, int nPos, std::size_t nBarWidth);

// The text without blanks at either end, in lower case.
[[nodiscard]] std::string NormaliseAnswer(std::string_view text);

// The text as it may reach a terminal: nothing in it can move the cursor,
// change colours or titles, ring the bell or reorder what follows. Control
// characters (C0, DEL, C1), the line and paragraph separators (U+2028,
// U+2029), bidirectional and other format controls and bytes that are not
// UTF-8 become visible escapes ("\x1B", "\u202E"); a tab becomes blanks to
// the next column of 8. With bKeepLineEnds, LF stays and a CR before it
// goes (the text's lines); otherwise they are escaped like the rest.
[[nodiscard]] std::string EscapeForTerminal(std::string_view text, bool bKeepLineEnds = false);

// The text, escaped as EscapeForTerminal does, shortened to at most nWidth
// columns by "..." in its middle. A character or an escape is kept or
// dropped whole, never cut.
[[nodiscard]] std::string ShortenInMiddle(std::string_view text, std::size_t nWidth);
