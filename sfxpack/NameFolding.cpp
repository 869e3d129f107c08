/*
 * Folds a name one UTF-8 sequence at a time. FoldCase asks DecodeUtf8 for each sequence's length
 * and code point, maps the code point through UpperCase and writes it back with EncodeUtf8. A byte
 * that starts no valid sequence is copied alone, and the walk moves on by one byte. The C.UTF-8
 * locale that UpperCase uses is made once, on first use, and kept for the rest of the process.
 */
#include "NameFolding.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code
// point; 0 for a byte that starts no valid sequence.
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint) {
    // text must not be empty, because byte(0) is read unchecked; FoldCase keeps this by calling
    // only while its remaining name is non-empty.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and values past Unicode. C0 80 decodes to 0, which is
    // below the least of 0x80, and is refused. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is
    // accepted.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

void EncodeUtf8(char32_t codePoint, std::string& out) {
    const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

// The C library's Unicode case tables, whatever the user's locale; ASCII
// alone where the system has no UTF-8 locale.
char32_t UpperCase(char32_t codePoint) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 != nullptr) {
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(codePoint), utf8));
    }
    return codePoint >= 'a' && codePoint <= 'z' ? codePoint - 'a' + 'A' : codePoint;
}

}  // namespace

std::string FoldCase(std::string_view name) {
    std::string folded;
    // A folded letter can take a different number of bytes (ſ, two bytes, becomes S, one), so this
    // size is a first guess, not the final one.
    folded.reserve(name.size());
    while (!name.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(name, codePoint);
        if (length == 0) {
            folded += name.front();
            name.remove_prefix(1);
            continue;
        }
        EncodeUtf8(UpperCase(codePoint), folded);
        name.remove_prefix(length);
    }
    return folded;
}
