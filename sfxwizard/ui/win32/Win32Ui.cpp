/*
 * Converts text between the wizard's UTF-8 and the controls' UTF-16.
 */
#include "ui/win32/Win32Ui.h"

#include <vector>

#include "win32/WideText.h"

std::wstring ToWide(std::string_view text) {
    return WidenUtf8Leniently(text);
}

std::string GetWindowTextUtf8(HWND hwnd) {
    const int nLength = GetWindowTextLengthW(hwnd);
    if (nLength <= 0) {
        return {};
    }
    std::vector<wchar_t> buffer(static_cast<std::size_t>(nLength) + 1, L'\0');
    // The length is an upper bound, so only the count actually copied is converted, and a failed
    // copy yields empty text.
    const int nCopied = GetWindowTextW(hwnd, buffer.data(), nLength + 1);
    return NarrowToUtf8(std::wstring_view(buffer.data(), static_cast<std::size_t>(nCopied > 0 ? nCopied : 0)));
}
