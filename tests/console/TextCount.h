#pragma once

#include <cstddef>
#include <string>

// How often `part` occurs in `text`, overlaps counted.
inline std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t nCount = 0;
    for (std::size_t nPos = text.find(part); nPos != std::string::npos; nPos = text.find(part, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}
