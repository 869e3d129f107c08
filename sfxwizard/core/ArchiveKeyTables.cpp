/*
 * Holds the fixed tables the archive key derivation reads. The static_asserts prove at compile
 * time that the alphabet and the substitution table have the shape the derivation relies on. The
 * exported constants are initialised from the checked constexpr values, so what is checked is
 * exactly what is read.
 */
#include "ArchiveKeyTables.h"

namespace {

constexpr std::string_view kAlphabet = "vcZUyiAj3wKfTDYNqLXaoMn1pdxzBkghs2J40buGlPCSrFQ9EOmIt8Ve76R5HW";

constexpr std::array<SArchiveKeySubstitution, 32> kSubstitutions = {{
    {'#', "c6"}, {'{', "OT"}, {',', "si"}, {' ', "R4"}, {'&', "2H"}, {';', "CB"},
    {'?', "xV"}, {'_', "Ig"}, {'\'', "lz"}, {'\\', "Ma"}, {'<', "BP"}, {'%', "dQ"},
    {']', "nn"}, {'*', "7T"}, {'|', "Q4"}, {'=', "3p"}, {'>', "EK"}, {'}', "ky"},
    {'.', "vZ"}, {'^', "V0"}, {'/', "DS"}, {')', "6g"}, {':', "7f"}, {'"', "y4"},
    {'`', "j2"}, {'!', "Lw"}, {'[', "bq"}, {'(', "qj"}, {'+', "My"}, {'@', "JW"},
    {'~', "Y4"}, {'$', "AU"},
}};

constexpr bool IsAsciiAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Accepts the space and the printable punctuation ranges except the hyphen: 14 + 7 + 6 + 4 + 1 =
// 32 characters. With the uniqueness check below, the 32 entries must then cover each of them
// exactly once.
constexpr bool IsSubstitutedCharacter(char c) {
    return c == ' ' || (c >= '!' && c <= '/' && c != ArchiveKeyPieceSeparator) || (c >= ':' && c <= '@') ||
           (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

constexpr bool AlphabetIsValid() {
    if (kAlphabet.size() != 62) {
        return false;
    }
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        // Searching only after position i catches each duplicate at its first occurrence.
        if (!IsAsciiAlphanumeric(kAlphabet[i]) || kAlphabet.find(kAlphabet[i], i + 1) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Every code must consist of letters and digits only. The derivation relies on
// it: no code can then contain a character that a later entry replaces again,
// or a hyphen that would split the password.
constexpr bool SubstitutionsAreValid() {
    for (std::size_t i = 0; i < kSubstitutions.size(); ++i) {
        const SArchiveKeySubstitution& entry = kSubstitutions[i];
        // The terminator check keeps every code exactly two characters long, since
        // DeriveArchiveKey feeds only code[0] and code[1].
        if (!IsSubstitutedCharacter(entry.cCharacter) || !IsAsciiAlphanumeric(entry.szCode[0]) ||
            !IsAsciiAlphanumeric(entry.szCode[1]) || entry.szCode[2] != '\0') {
            return false;
        }
        // A repeated character would make the later entry unreachable, because SubstitutionCode
        // returns the first match. Distinct codes keep two characters from mapping to the same
        // pair.
        for (std::size_t j = i + 1; j < kSubstitutions.size(); ++j) {
            const SArchiveKeySubstitution& other = kSubstitutions[j];
            if (other.cCharacter == entry.cCharacter ||
                (other.szCode[0] == entry.szCode[0] && other.szCode[1] == entry.szCode[1])) {
                return false;
            }
        }
    }
    return true;
}

static_assert(AlphabetIsValid(), "the key alphabet holds each letter and digit exactly once");
static_assert(SubstitutionsAreValid(), "the substitution table covers the 32 characters once, with distinct codes");

}  // namespace

const std::string_view ArchiveKeyAlphabet = kAlphabet;

const std::array<SArchiveKeySubstitution, 32> ArchiveKeySubstitutions = kSubstitutions;

const std::uint32_t PasswordVerificationTarget = 0xA4D2F6EEu;

const std::array<std::uint8_t, 16> PayloadInitialChainBlock = {
    0x5B, 0xC1, 0x7A, 0x2E, 0x94, 0xD3, 0x08, 0x6F, 0xE2, 0x3D, 0x71, 0xA9, 0x4C, 0xB6, 0x1F, 0x85,
};
