/*
 * Joins string pieces into one string, summing their sizes first so it reserves once.
 */
#include "StringHelpers.h"

std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::size_t nSize = 0;
    for (const std::string_view piece : pieces) {
        nSize += piece.size();
    }
    std::string text;
    text.reserve(nSize);
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}
