/*
 * Converts between the program's UTF-8 text and the UTF-16 that the wide Windows calls take, each
 * direction in two passes of the same system call: one that only measures the output, then one
 * that fills a buffer of exactly that length. WidenUtf8 layers the strict checks (embedded NUL,
 * invalid bytes) over the shared Widen, while WidenUtf8Leniently passes no flags so bad bytes are
 * replaced instead of refused.
 */
#include "WideText.h"

#include "Win32Api.h"

#include <climits>

namespace {
// The conversion with the given flags; empty for an empty text, a text
// beyond INT_MAX bytes or one that the flags refuse.
std::wstring Widen(std::string_view text, DWORD flags) {
    // Empty input is answered here, so an empty result from the steps below always means a
    // refusal; the INT_MAX bound keeps the cast to int exact.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int inLength = static_cast<int>(text.size());
    // A null buffer with size 0 asks only for the count of UTF-16 units; the explicit length means
    // no terminator is counted or written.
    const int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), inLength, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, flags, text.data(), inLength, wide.data(), length);
    return wide;
}
}  // namespace

std::optional<std::wstring> WidenUtf8(std::string_view text) {
    // Checked separately because the conversion treats an embedded NUL as an ordinary character.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::wstring wide = Widen(text, MB_ERR_INVALID_CHARS);
    // Widen returns empty for both empty input and refused input, so only non-empty input can mean
    // refusal: "" gives an empty string, a lone continuation byte gives nullopt.
    if (wide.empty() && !text.empty()) {
        return std::nullopt;
    }
    return wide;
}

std::wstring WidenUtf8Leniently(std::string_view text) {
    return Widen(text, 0);
}

std::string NarrowToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int inLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), inLength, narrow.data(), length, nullptr, nullptr);
    return narrow;
}
