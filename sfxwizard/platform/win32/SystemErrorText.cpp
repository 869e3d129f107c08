/*
 * Asks the system for an error code's message in a fixed wide buffer, trims its trailing
 * whitespace and converts it to UTF-8.
 */
#include "SystemErrorText.h"

#include <iterator>
#include <string_view>

#include "WideText.h"

std::string SystemErrorText(DWORD nError) {
    if (nError == ERROR_SUCCESS) {
        return {};
    }
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nError, 0, text,
                                  static_cast<DWORD>(std::size(text)), nullptr);
    // Every unit up to a space counts as whitespace, so the closing CR LF and any trailing spaces
    // are dropped.
    while (length > 0 && text[length - 1] <= L' ') {
        --length;
    }
    if (length == 0) {
        // Also reached when FormatMessageW fails and returns 0; for example, code 1234 with no
        // text gives "error 1234".
        return std::string("error ").append(std::to_string(nError));
    }
    return NarrowToUtf8(std::wstring_view(text, length));
}
