/*
 * Prepares every text the console wizard prints or reads: mnemonic and answer letters, wrapped
 * lines, the progress bar, normalised answers and terminal-safe escaped text. TerminalText does
 * the escaping in one pass and cuts the result into units that record their shown bytes and
 * columns. EscapeForTerminal keeps only the string, while ShortenInMiddle counts columns per unit
 * so it can drop whole units. AssignAnswerLetters takes its choices from LetterCandidates, which
 * builds on MnemonicLetter and StripMnemonic.
 */
#include "ui/console/ConsoleText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The letter after a single '&', or 0.
char MnemonicLetter(std::string_view text) {
    // The loop stops one short of the end, so a trailing '&' has no letter. Each "&&" is skipped
    // as a literal ampersand: in "A&&&b" the letter is 'b'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // A mnemonic on a digit or punctuation gives no letter; the search does not go on to a
        // later '&'.
        return IsLetter(text[i + 1]) ? Lower(text[i + 1]) : '\0';
    }
    return '\0';
}

// Candidates in order of preference (see AssignAnswerLetters).
std::string LetterCandidates(std::string_view text) {
    std::string strCandidates;
    if (const char cMnemonic = MnemonicLetter(text)) {
        strCandidates += cMnemonic;
    }
    const std::string strPlain = StripMnemonic(text);
    // Walks backwards so that word initials come last word first: for "Skip All" the candidates go
    // 'a', 's' after any mnemonic. A letter is an initial when it is the first character or
    // follows a non-letter.
    for (std::size_t nEnd = strPlain.size(); nEnd > 0; --nEnd) {
        const bool bWordStart = nEnd == 1 || !IsLetter(strPlain[nEnd - 2]);
        if (IsLetter(strPlain[nEnd - 1]) && bWordStart) {
            strCandidates += Lower(strPlain[nEnd - 1]);
        }
    }
    // Every letter, in order, is the last resort; repeats of earlier candidates do no harm because
    // AssignAnswerLetters skips taken ones.
    for (const char c : strPlain) {
        if (IsLetter(c)) {
            strCandidates += Lower(c);
        }
    }
    return strCandidates;
}

void WrapLine(std::string_view line, std::size_t nWidth, std::vector<std::string>& lines) {
    // Trailing blanks are cut first, so they never force a break that would leave an empty line.
    while (!line.empty() && line.back() == ' ') {
        line.remove_suffix(1);
    }
    while (line.size() > nWidth) {
        // Breaks at the last blank at or before column nWidth, so "aaaa bbbb cc" at width 6 gives
        // "aaaa", "bbbb", "cc". If the only such blank is at position 0, the first blank past the
        // width is used and the line stays too long; with no blank at all, the rest stays whole.
        std::size_t nBreak = line.rfind(' ', nWidth);
        if (nBreak == std::string_view::npos || nBreak == 0) {
            nBreak = line.find(' ', nWidth);
            if (nBreak == std::string_view::npos) {
                break;
            }
        }
        lines.emplace_back(line.substr(0, nBreak));
        line.remove_prefix(nBreak);
        while (!line.empty() && line.front() == ' ') {
            line.remove_prefix(1);
        }
    }
    // The remainder is always added, even when empty, so an empty input line still gives one empty
    // output line.
    lines.emplace_back(line);
}

// The text as the terminal shows it, cut into units: a character (one
// column) or an escape or tab expansion (one column per byte of its text);
// a line end has none. A unit is kept or dropped whole.
struct CTerminalText {
    struct CUnit {
        std::size_t m_nEnd; // where the unit ends in m_strShown
        std::size_t m_nColumns;
    };
    std::string m_strShown;
    std::vector<CUnit> m_units;

    void Add(std::string_view text, std::size_t nColumns) {
        m_strShown += text;
        m_units.push_back(CUnit{m_strShown.size(), nColumns});
    }
    // The shown text of the units [nFirst, nLast).
    [[nodiscard]] std::string_view Units(std::size_t nFirst, std::size_t nLast) const {
        // Unit ends are cumulative, so a range begins where the unit before it ended; nLast of 0
        // gives an empty view. Both indices must not exceed the unit count.
        const std::size_t nBegin = nFirst == 0 ? 0 : m_units[nFirst - 1].m_nEnd;
        const std::size_t nEnd = nLast == 0 ? 0 : m_units[nLast - 1].m_nEnd;
        return std::string_view(m_strShown).substr(nBegin, nEnd - nBegin);
    }
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Characters beyond C0 and C1 that move the cursor, reorder what follows
// or hide it: the line and paragraph separators (a new line on terminals
// and in many viewers), the bidirectional marks, embeddings, overrides and
// isolates (which reorder text on a terminal that applies the algorithm),
// the deprecated format controls that switch shaping and mirroring, and
// the interlinear annotation marks (whose text a viewer may not show).
bool IsLayoutControl(std::uint32_t nCode) {
    return nCode == 0x061C || nCode == 0x200E || nCode == 0x200F || (nCode >= 0x2028 && nCode <= 0x202E) ||
           (nCode >= 0x2066 && nCode <= 0x206F) || (nCode >= 0xFFF9 && nCode <= 0xFFFB);
}

// The length of the well-formed UTF-8 sequence at the start of text (no
// overlong forms, no surrogates, nothing above U+10FFFF), and its code
// point; 0 when the first byte starts none.
std::size_t DecodeUtf8(std::string_view text, std::uint32_t& nCode) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char cLead = byte(0);
    std::size_t nLength = 0;
    unsigned char cMin = 0x80;
    unsigned char cMax = 0xBF;
    // Lead bytes below 0xC2 or above 0xF4 start nothing. For the other leads, the range of the
    // second byte is narrowed to refuse overlong forms and surrogates: at least 0xA0 after 0xE0,
    // at most 0x9F after 0xED, at least 0x90 after 0xF0 and at most 0x8F after 0xF4.
    if (cLead >= 0xC2 && cLead <= 0xDF) {
        nLength = 2;
        nCode = cLead & 0x1Fu;
    } else if (cLead >= 0xE0 && cLead <= 0xEF) {
        nLength = 3;
        nCode = cLead & 0x0Fu;
        cMin = cLead == 0xE0 ? 0xA0 : 0x80;
        cMax = cLead == 0xED ? 0x9F : 0xBF;
    } else if (cLead >= 0xF0 && cLead <= 0xF4) {
        nLength = 4;
        nCode = cLead & 0x07u;
        cMin = cLead == 0xF0 ? 0x90 : 0x80;
        cMax = cLead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused instead of being read past the end.
    if (text.size() < nLength) {
        return 0;
    }
    for (std::size_t i = 1; i < nLength; ++i) {
        const unsigned char cNext = byte(i);
        if (cNext < (i == 1 ? cMin : 0x80) || cNext > (i == 1 ? cMax : 0xBF)) {
            return 0;
        }
        // Each continuation byte adds six bits: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
        nCode = (nCode << 6) | (cNext & 0x3Fu);
    }
    return nLength;
}

CTerminalText TerminalText(std::string_view text, bool bKeepLineEnds) {
    constexpr std::size_t kTabStop = 8;
    constexpr std::string_view kTabBlanks = "        ";
    CTerminalText shown;
    std::size_t nColumn = 0;
    const auto add = [&](std::string_view unit, std::size_t nColumns) {
        nColumn += nColumns;
        shown.Add(unit, nColumns);
    };
    // "\\x1B", "\\u202E": a character shown by its number, nDigits hex digits.
    const auto addEscape = [&](char cPrefix, std::uint32_t nValue, int nDigits) {
        // Escaped code points are at most 0xFFFB, so four digits suffice and the longest escape is
        // six bytes.
        char escape[8] = {'\\', cPrefix};
        std::size_t nLength = 2;
        // Digits come from the most significant nibble down: 0x1B with two digits gives "\x1B",
        // which takes four columns, one per byte.
        for (int nShift = 4 * (nDigits - 1); nShift >= 0; nShift -= 4) {
            escape[nLength++] = kHexDigits[(nValue >> nShift) & 0xF];
        }
        add(std::string_view(escape, nLength), nLength);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto cByte = static_cast<unsigned char>(text[i]);
        // A line end resets the column used for tab stops. A CR is dropped only when an LF follows
        // it, so a lone CR falls through and is escaped.
        if (bKeepLineEnds && cByte == '\n') {
            shown.Add("\n", 0);
            nColumn = 0;
            ++i;
        } else if (bKeepLineEnds && cByte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (cByte == '\t') {
            // A tab fills to the next multiple of 8: at column 5 it adds 3 blanks, at column 8 a
            // full 8.
            const std::size_t nBlanks = kTabStop - nColumn % kTabStop;
            add(kTabBlanks.substr(0, nBlanks), nBlanks);
            ++i;
        } else if (cByte < 0x20 || cByte == 0x7F) {
            addEscape('x', cByte, 2);
            ++i;
        } else if (cByte < 0x80) {
            add(text.substr(i, 1), 1);
            ++i;
        } else if (std::uint32_t nCode = 0; const std::size_t nLength = DecodeUtf8(text.substr(i), nCode)) {
            if (nCode <= 0x9F || IsLayoutControl(nCode)) {
                addEscape('u', nCode, 4);
            } else {
                add(text.substr(i, nLength), 1);
            }
            i += nLength;
        } else {
            addEscape('x', cByte, 2);
            ++i;
        }
    }
    return shown;
}

} // namespace

std::string EscapeForTerminal(std::string_view text, bool bKeepLineEnds) {
    return TerminalText(text, bKeepLineEnds).m_strShown;
}

std::string StripMnemonic(std::string_view text) {
    std::string strPlain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An '&' with a character after it is dropped and that character is kept, so "&&" becomes
        // one '&'. A trailing '&' stays.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        strPlain += text[i];
    }
    return strPlain;
}

std::vector<char> AssignAnswerLetters(const std::vector<std::string>& texts, std::string_view reserved) {
    std::string strTaken(reserved);
    std::vector<char> letters;
    for (const std::string& text : texts) {
        char cLetter = '\0';
        // A text whose candidates are all taken gets 0, and later texts still get letters.
        // Candidates are lower case, so only lower-case letters in reserved block them.
        for (const char c : LetterCandidates(text)) {
            if (strTaken.find(c) == std::string::npos) {
                cLetter = c;
                strTaken += c;
                break;
            }
        }
        letters.push_back(cLetter);
    }
    return letters;
}

std::vector<std::string> WrapText(std::string_view text, std::size_t nWidth) {
    std::vector<std::string> lines;
    nWidth = std::max<std::size_t>(nWidth, 1);
    // Each LF splits the text, and the text after the last LF is one more line even when empty:
    // "a\n" gives "a" and "".
    for (;;) {
        const std::size_t nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        WrapLine(line, nWidth, lines);
        if (nEnd == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nEnd + 1);
    }
    return lines;
}

std::string FormatProgressBar(int nLower, int nUpper, int nPos, std::size_t nBarWidth) {
    // The arithmetic is done in long long so a span such as INT_MIN..INT_MAX, and its product with
    // the bar width, cannot overflow. nPos is clamped whichever bound is larger, and a reversed or
    // empty range gives 0% and no filled cells. Example: range 0..200 with position 90 and width
    // 20 gives 45% and 9 '#'.
    const long long nSpan = static_cast<long long>(nUpper) - nLower;
    long long nDone = static_cast<long long>(std::clamp(nPos, std::min(nLower, nUpper), std::max(nLower, nUpper))) - nLower;
    if (nSpan <= 0) {
        nDone = 0;
    }
    const long long nPercent = nSpan > 0 ? nDone * 100 / nSpan : 0;
    const auto nFilled = static_cast<std::size_t>(nSpan > 0 ? nDone * static_cast<long long>(nBarWidth) / nSpan : 0);
    std::string strBar = "[" + std::string(nFilled, '#') + std::string(nBarWidth - nFilled, '.') + "] ";
    const std::string strPercent = std::to_string(nPercent);
    // The percentage is right-aligned in three columns: 5 becomes "  5%", while 100 stays "100%".
    strBar += std::string(3 - std::min<std::size_t>(3, strPercent.size()), ' ') + strPercent + "%";
    return strBar;
}

std::string NormaliseAnswer(std::string_view text) {
    // Only spaces and tabs are trimmed, so "  Y\t" compares as "y".
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string strAnswer(text);
    std::transform(strAnswer.begin(), strAnswer.end(), strAnswer.begin(), Lower);
    return strAnswer;
}

std::string ShortenInMiddle(std::string_view text, std::size_t nWidth) {
    // The text is measured in units rather than bytes, so a multi-byte character or an escape such
    // as "\x1B" is never split, and widths are counted in columns.
    const CTerminalText shown = TerminalText(text, false);
    const std::size_t nCount = shown.m_units.size();
    std::size_t nTotal = 0;
    for (const CTerminalText::CUnit& unit : shown.m_units) {
        nTotal += unit.m_nColumns;
    }
    // The number of leading units that fit in nRoom columns.
    const auto headUnits = [&](std::size_t nRoom) {
        std::size_t nUnits = 0;
        for (std::size_t nUsed = 0; nUnits < nCount && nUsed + shown.m_units[nUnits].m_nColumns <= nRoom; ++nUnits) {
            nUsed += shown.m_units[nUnits].m_nColumns;
        }
        return nUnits;
    };
    // When the text fits, or the width leaves no room for "..." plus text, the text is simply cut
    // at the end.
    if (nTotal <= nWidth || nWidth <= 3) {
        return std::string(shown.Units(0, headUnits(std::min(nTotal, nWidth))));
    }
    // The dots take three columns. The head gets the smaller half of the rest and the tail the
    // larger: width 10 keeps 7, with 3 columns for the head and 4 for the tail.
    const std::size_t nKeep = nWidth - 3;
    const std::size_t nHead = headUnits(nKeep / 2);
    // The trailing units that fit in the rest.
    std::size_t nTail = nCount;
    // Counts back from the end while the next unit still fits the tail's columns. A unit too wide
    // for the room left stops the loop, so the result can be narrower than nWidth.
    for (std::size_t nUsed = 0; nTail > 0 && nUsed + shown.m_units[nTail - 1].m_nColumns <= nKeep - nKeep / 2; --nTail) {
        nUsed += shown.m_units[nTail - 1].m_nColumns;
    }
    std::string strShort(shown.Units(0, nHead));
    strShort.append("...").append(shown.Units(nTail, nCount));
    return strShort;
}
