#include "TextEncoding.h"

#include "Win32Api.h"

#include <climits>

#include "WideText.h"

namespace {
constexpr UINT kCodePage437 = 437;
}  // namespace

// Through UTF-16 with the system's own table for code page 437; the program's
// text is UTF-8 (see WideText.h).
std::string ConvertOemToSystem(std::string_view oemText) {
    if (oemText.empty() || oemText.size() > INT_MAX) {
        return {};
    }
    const int inLength = static_cast<int>(oemText.size());
    const int length = MultiByteToWideChar(kCodePage437, 0, oemText.data(), inLength, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(kCodePage437, 0, oemText.data(), inLength, wide.data(), length);
    return NarrowToUtf8(wide);
}
