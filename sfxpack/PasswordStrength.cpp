#include "PasswordStrength.h"

#include <algorithm>

#include "ArchiveKeyTables.h"
#include "StringHelpers.h"

namespace {

constexpr std::size_t kChunkLength = 6;
constexpr std::size_t kKeyWords = 4;

bool IsSubstituted(char c) {
    return std::any_of(ArchiveKeySubstitutions.begin(), ArchiveKeySubstitutions.end(),
                       [c](const SArchiveKeySubstitution& entry) { return entry.cCharacter == c; });
}

}  // namespace

// Follows the chunking of DeriveArchiveKey without computing a key: a
// substituted character feeds two bytes, a hyphen ends the chunk, and the
// walk stops where the fourth key word is complete.
std::size_t CountKeyCharacters(std::string_view password) {
    while (!password.empty() && IsSpace(password.front())) {
        password.remove_prefix(1);
    }
    while (!password.empty() && IsSpace(password.back())) {
        password.remove_suffix(1);
    }
    std::size_t counted = 0;
    std::size_t words = 0;
    std::size_t chunkLength = 0;
    for (const char c : password) {
        if (words == kKeyWords) {
            break;
        }
        if (c == ArchiveKeyPieceSeparator) {
            words += chunkLength != 0 ? 1 : 0;
            chunkLength = 0;
            continue;
        }
        const bool substituted = IsSubstituted(c);
        if (substituted || ArchiveKeyAlphabet.find(c) != std::string_view::npos) {
            ++counted;
        }
        for (std::size_t fed = substituted ? 2 : 1; fed != 0 && words < kKeyWords; --fed) {
            if (++chunkLength == kChunkLength) {
                ++words;
                chunkLength = 0;
            }
        }
    }
    return counted;
}
