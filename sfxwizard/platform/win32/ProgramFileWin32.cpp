/*
 * Returns only the running program's file name, as UTF-8. The buffer starts at MAX_PATH and
 * doubles while the name is truncated; failure, or a buffer past 32768 units, gives an empty
 * string.
 */
#include "Win32Api.h"

#include <vector>

#include "ProgramFile.h"
#include "WideText.h"

std::string GetProgramFileName() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means the name was cut off. When the path has no
        // separator, npos + 1 wraps to 0 and the whole path is kept.
        if (length < buffer.size()) {
            const std::wstring_view path(buffer.data(), length);
            return NarrowToUtf8(path.substr(path.find_last_of(L"\\/") + 1));
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}
