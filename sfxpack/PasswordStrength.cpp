/*
 * Predicts which characters of a password reach the legacy archive key, without deriving the key.
 * WalkKeyCharacters trims surrounding blanks, replays the chunking and calls back once for each
 * character. CountKeyCharacters totals the characters that count, and DescribeIgnoredPasswordParts
 * turns the characters that do not count, and any unreached tail, into warning sentences with
 * 1-based positions. Positions count characters, not bytes, by skipping UTF-8 continuation bytes.
 */
#include "PasswordStrength.h"

#include <algorithm>

#include "ArchiveKeyTables.h"
#include "StringHelpers.h"

namespace {

// A key word is complete after six fed bytes and four words make the key, so a password of plain
// alphabet characters stops after 24 of them.
constexpr std::size_t kChunkLength = 6;
constexpr std::size_t kKeyWords = 4;

bool IsSubstituted(char c) {
    return std::any_of(ArchiveKeySubstitutions.begin(), ArchiveKeySubstitutions.end(),
                       [c](const SArchiveKeySubstitution& entry) { return entry.cCharacter == c; });
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// Follows the chunking of DeriveArchiveKey without computing a key: a
// substituted character feeds two bytes, a hyphen ends the chunk, and the
// walk stops where the fourth key word is complete. Calls `character` for
// every character of the trimmed password (its first byte's offset, its
// 1-based position in the whole password, and whether it counts) up to that
// point; returns the offset where the ignored rest begins.
template <class TVisit>
std::size_t WalkKeyCharacters(std::string_view whole, TVisit character) {
    std::size_t begin = 0;
    std::size_t end = whole.size();
    // Leading blanks are skipped but still counted into the position, so reported positions refer
    // to the untrimmed password.
    while (begin < end && IsSpace(whole[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(whole[end - 1])) {
        --end;
    }
    std::size_t position = 0;
    for (std::size_t i = 0; i < begin; ++i) {
        position += IsContinuationByte(whole[i]) ? 0U : 1U;
    }
    std::size_t words = 0;
    std::size_t chunkLength = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = whole[i];
        if (!IsContinuationByte(c)) {
            ++position;
        }
        // Checked before this byte is handled, so the returned offset is the first byte that feeds
        // nothing. Example: 26 alphabet letters complete the fourth word at byte 24, and 24 is
        // returned.
        if (words == kKeyWords) {
            return i;
        }
        if (c == ArchiveKeyPieceSeparator) {
            // Empty chunks do not count: in "a--b" the first hyphen closes the word holding a, and
            // the second adds nothing.
            words += chunkLength != 0 ? 1 : 0;
            chunkLength = 0;
            continue;
        }
        const bool substituted = IsSubstituted(c);
        // Only a character's lead byte reports it, so a two-byte character is reported once; its
        // continuation bytes still feed the chunk below.
        if (!IsContinuationByte(c)) {
            character(i, position, substituted || ArchiveKeyAlphabet.find(c) != std::string_view::npos);
        }
        // A substituted character feeds two bytes, but stops early if the fourth word fills on its
        // first byte.
        for (std::size_t fed = substituted ? 2 : 1; fed != 0 && words < kKeyWords; --fed) {
            if (++chunkLength == kChunkLength) {
                ++words;
                chunkLength = 0;
            }
        }
    }
    return end;
}

// Gives the 1-based position of the character that holds the byte at offset. Example: in "éa",
// offset 1 is the second byte of é and gives 1, and offset 2 gives 2.
std::size_t PositionOf(std::string_view whole, std::size_t offset) {
    std::size_t position = 0;
    for (std::size_t i = 0; i <= offset && i < whole.size(); ++i) {
        position += IsContinuationByte(whole[i]) ? 0U : 1U;
    }
    return position;
}

}  // namespace

std::size_t CountKeyCharacters(std::string_view password) {
    std::size_t counted = 0;
    WalkKeyCharacters(password, [&](std::size_t, std::size_t, bool counts) { counted += counts ? 1U : 0U; });
    return counted;
}

std::vector<std::string> DescribeIgnoredPasswordParts(std::string_view password) {
    std::vector<std::string> parts;
    const std::size_t rest = WalkKeyCharacters(password, [&](std::size_t, std::size_t position, bool counts) {
        if (!counts) {
            parts.push_back("character " + std::to_string(position) +
                            " is not an ASCII letter, digit, space or punctuation: it counts as the letter 'v'");
        }
    });
    std::size_t end = password.size();
    // Trailing blanks are dropped so that only a non-blank ignored rest is reported.
    while (end > rest && IsSpace(password[end - 1])) {
        --end;
    }
    if (rest < end) {
        const std::size_t first = PositionOf(password, rest);
        const std::size_t last = PositionOf(password, end - 1);
        // Whole pieces means the cut falls at a hyphen, either just before the first ignored byte
        // or on it.
        const bool wholePieces = password[rest - 1] == ArchiveKeyPieceSeparator || password[rest] == ArchiveKeyPieceSeparator;
        parts.push_back((first == last ? "character " + std::to_string(first)
                                       : "characters " + std::to_string(first) + " to " + std::to_string(last)) +
                        (wholePieces ? " (the hyphen pieces after the fourth key word)" : "") +
                        " do not reach the key: only four words of up to six characters count");
    }
    return parts;
}
