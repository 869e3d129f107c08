#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Small helpers for the 8-bit texts of the archive project.

// The pieces one after another, made in one allocation, where a chain of
// `+` makes and destroys a temporary string at every step.
[[nodiscard]] std::string Concat(std::initializer_list<std::string_view> pieces);

// The whitespace of the C locale: space, tab, LF, vertical tab, form feed, CR.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Replaces every occurrence of `from` (not empty), scanning left to right
// without overlaps, as a text editor's "replace all" does.
inline void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
        result.append(text, start, found - start).append(to);
    }
    result.append(text, start, std::string::npos);
    text.swap(result);
}

// The text right-aligned in a field of `width` characters, as printf's
// "%*s" does: blanks in front, a longer text unchanged.
inline std::string PadLeft(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

// The part of text[begin, end) without leading and trailing whitespace.
inline std::string TrimmedPart(const std::string& text, std::size_t begin, std::size_t end) {
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}
