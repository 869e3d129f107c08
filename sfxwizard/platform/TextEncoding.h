#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Converts text in the MS-DOS (OEM) code page 437, the code page of ZIP
// entry names without the UTF-8 flag, into the system's text encoding
// (UTF-8 on Linux). Every byte has a meaning in code page 437, so the
// conversion cannot fail on the input; bytes below 0x80 are ASCII.
std::string ConvertOemToSystem(std::string_view oemText);

// The length of UTF-8 text in UTF-16 units, as Windows counts names and
// paths: a character beyond the Basic Multilingual Plane (a four-byte
// sequence) takes two, every other character one.
inline std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}
