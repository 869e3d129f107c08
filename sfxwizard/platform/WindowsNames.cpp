#include "WindowsNames.h"

#include <algorithm>
#include <cstring>

#include "TextEncoding.h"

namespace {

// Whether Windows opens the device of that name instead of a file: the
// part before the first dot, without trailing spaces, is a device name in
// any case ("con", "Nul.txt", "COM1 .log.gz"); COM and LPT also take the
// superscript digits one to three.
bool IsWindowsDeviceName(std::string_view segment) {
    std::size_t length = std::min(segment.find('.'), segment.size());
    while (length > 0 && segment[length - 1] == ' ') {
        --length;
    }
    char upper[8] = {};
    if (length < 3 || length >= sizeof upper) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char c = segment[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (const char* name = "CON\0PRN\0AUX\0NUL\0CONIN$\0CONOUT$\0"; *name != '\0'; name += std::strlen(name) + 1) {
        if (std::strcmp(upper, name) == 0) {
            return true;
        }
    }
    if (std::memcmp(upper, "COM", 3) != 0 && std::memcmp(upper, "LPT", 3) != 0) {
        return false;
    }
    return (length == 4 && upper[3] >= '0' && upper[3] <= '9') ||
           (length == 5 && upper[3] == '\xC2' && (upper[4] == '\xB9' || upper[4] == '\xB2' || upper[4] == '\xB3'));
}

}  // namespace

EWindowsNameFault CheckWindowsNameSegment(std::string_view segment) {
    for (const char c : segment) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return EWindowsNameFault::ControlCharacter;
        }
        if (c == ':') {
            return EWindowsNameFault::Colon;
        }
        if (std::strchr("<>\"|?*", c) != nullptr) {
            return EWindowsNameFault::ReservedCharacter;
        }
    }
    if (segment.empty()) {
        return EWindowsNameFault::None;
    }
    if (segment.back() == '.' || segment.back() == ' ') {
        return EWindowsNameFault::TrailingDotOrSpace;
    }
    if (IsWindowsDeviceName(segment)) {
        return EWindowsNameFault::DeviceName;
    }
    return Utf16Length(segment) > kMaxWindowsSegment ? EWindowsNameFault::LongSegment : EWindowsNameFault::None;
}

