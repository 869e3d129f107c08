/*
 * Copies the name between single quotes, replacing each byte below 0x20 and 0x7f with a
 * four-character \xNN escape.
 */
#include "QuotedName.h"

#include <cstdio>

std::string QuotedName(const std::string& name) {
    std::string text = "'";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Five bytes hold the backslash, 'x', two hex digits and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "'";
}
