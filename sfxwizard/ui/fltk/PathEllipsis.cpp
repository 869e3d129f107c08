#include "ui/fltk/PathEllipsis.h"

namespace {

constexpr std::string_view kEllipsis = "...";

// Cuts never split a UTF-8 sequence: a cut moves back to the lead byte.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

std::size_t CharStartAtOrBefore(std::string_view text, std::size_t nAt) {
    while (nAt > 0 && nAt < text.size() && IsContinuationByte(text[nAt])) {
        --nAt;
    }
    return nAt;
}

} // namespace

std::string ShortenPathInMiddle(std::string_view text, double dMaxWidth,
                                const std::function<double(std::string_view)>& measure) {
    if (measure(text) <= dMaxWidth) {
        return std::string(text);
    }
    const std::size_t nSeparator = text.find_last_of("/\\");
    const std::size_t nTail = nSeparator == std::string_view::npos ? text.size() : nSeparator;
    const std::string_view tail = text.substr(nTail);
    // As much of the start as fits before the ellipsis and the last element.
    std::size_t nHead = CharStartAtOrBefore(text, nTail);
    while (true) {
        std::string candidate(text.substr(0, nHead));
        candidate += kEllipsis;
        candidate += tail;
        if (measure(candidate) <= dMaxWidth) {
            return candidate;
        }
        if (nHead == 0) {
            break;
        }
        nHead = CharStartAtOrBefore(text, nHead - 1);
    }
    // Not even the last element fits: keep as much of its end as does.
    for (std::size_t nFrom = 0; nFrom < tail.size(); ++nFrom) {
        if (IsContinuationByte(tail[nFrom])) {
            continue;
        }
        std::string candidate(kEllipsis);
        candidate += tail.substr(nFrom);
        if (measure(candidate) <= dMaxWidth) {
            return candidate;
        }
    }
    return std::string(kEllipsis);
}
