#include "ui/console/ConsoleText.h"

#include <algorithm>
#include <cctype>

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
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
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
    for (std::size_t nEnd = strPlain.size(); nEnd > 0; --nEnd) {
        const bool bWordStart = nEnd == 1 || !IsLetter(strPlain[nEnd - 2]);
        if (IsLetter(strPlain[nEnd - 1]) && bWordStart) {
            strCandidates += Lower(strPlain[nEnd - 1]);
        }
    }
    for (const char c : strPlain) {
        if (IsLetter(c)) {
            strCandidates += Lower(c);
        }
    }
    return strCandidates;
}

void WrapLine(std::string_view line, std::size_t nWidth, std::vector<std::string>& lines) {
    while (!line.empty() && line.back() == ' ') {
        line.remove_suffix(1);
    }
    while (line.size() > nWidth) {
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
    lines.emplace_back(line);
}

} // namespace

std::string StripMnemonic(std::string_view text) {
    std::string strPlain;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    const long long nSpan = static_cast<long long>(nUpper) - nLower;
    long long nDone = static_cast<long long>(std::clamp(nPos, std::min(nLower, nUpper), std::max(nLower, nUpper))) - nLower;
    if (nSpan <= 0) {
        nDone = 0;
    }
    const long long nPercent = nSpan > 0 ? nDone * 100 / nSpan : 0;
    const auto nFilled = static_cast<std::size_t>(nSpan > 0 ? nDone * static_cast<long long>(nBarWidth) / nSpan : 0);
    std::string strBar = "[" + std::string(nFilled, '#') + std::string(nBarWidth - nFilled, '.') + "] ";
    const std::string strPercent = std::to_string(nPercent);
    strBar += std::string(3 - std::min<std::size_t>(3, strPercent.size()), ' ') + strPercent + "%";
    return strBar;
}

std::string NormaliseAnswer(std::string_view text) {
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
    if (text.size() <= nWidth) {
        return std::string(text);
    }
    if (nWidth <= 3) {
        return std::string(text.substr(0, nWidth));
    }
    const std::size_t nKeep = nWidth - 3;
    const std::size_t nHead = nKeep / 2;
    return std::string(text.substr(0, nHead)) + "..." + std::string(text.substr(text.size() - (nKeep - nHead)));
}
