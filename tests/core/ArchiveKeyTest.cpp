/*
 * Checks DeriveArchiveKey, which turns a password into a 16-byte key, in two ways: against
 * ReferenceKey, which repeats each step separately, and through tests of single properties. The
 * steps are: trim the ends, apply the substitution table, split at hyphens, cut six-character
 * chunks, read each chunk in base 62, and store the first four words. KeyWord reads results back
 * as little-endian words. AlphabetCharacter and CodeOf take digits and codes from the tables, so
 * no test hard-codes them. Each test runs on its own, with no shared state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"

namespace {

using Key = std::vector<std::uint8_t>;

Key Derive(const std::string& password) {
    // The test at the end expects Derive("") to equal sixteen zero bytes, so these three bytes
    // must be overwritten and the size set to 16.
    Key key = {1, 2, 3};  // whatever was there before is replaced
    DeriveArchiveKey(password.c_str(), key);
    return key;
}

// Reads bytes 4*index to 4*index+3, least significant first: bytes 0x10, 0x11, 0x12, 0x13 give
// 0x13121110. The key must hold at least 4*index+4 bytes, so index runs from 0 to 3 for a derived
// key.
std::uint32_t KeyWord(const Key& key, std::size_t index) {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) {
        // Widening the byte before the shift keeps a shift of 24 inside the unsigned 32-bit type.
        word |= std::uint32_t{key[4 * index + b]} << (8 * b);
    }
    return word;
}

// The digit must be below the alphabet's size; the tests only use 0 to 61.
char AlphabetCharacter(std::size_t digit) { return ArchiveKeyAlphabet[digit]; }

// Joins parts into one password (string concatenation with + trips a false
// -Wrestrict warning of GCC 12 at -O3).
std::string Spell(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

// A character with no table entry records a non-fatal failure and gives an empty code, so the test
// goes on and reports the mismatch as well.
std::string CodeOf(char c) {
    for (const SArchiveKeySubstitution& entry : ArchiveKeySubstitutions) {
        if (entry.cCharacter == c) {
            return entry.szCode;
        }
    }
    ADD_FAILURE() << "no code for '" << c << "'";
    return {};
}

// The derivation written out step by step, straight from its description:
// trim, replace entry by entry, split at hyphens, chunk, base 62, four words.
Key ReferenceKey(std::string text) {
    // Only the two ends are trimmed, so a tab inside the text survives and counts as digit 0 later
    // on.
    const std::string blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text made only of blanks has no first non-blank and becomes empty. Otherwise " ab " has its
    // first non-blank at 1 and its last at 2, which gives "ab".
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
    // Entries are applied in table order over the whole text, so a later entry also sees the codes
    // that earlier entries inserted.
    for (const SArchiveKeySubstitution& entry : ArchiveKeySubstitutions) {
        for (std::size_t at = text.find(entry.cCharacter); at != std::string::npos;
             at = text.find(entry.cCharacter, at + 2)) {
            text.replace(at, 1, entry.szCode);
        }
    }
    // Starting with one empty piece means leading, trailing or doubled hyphens give empty pieces,
    // and an empty piece gives no chunk and no word. "--x--" splits into "", "", "x", "", "",
    // which yields one word.
    std::vector<std::string> pieces(1);
    for (const char c : text) {
        if (c == '-') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::vector<std::uint32_t> words;
    for (const std::string& piece : pieces) {
        // A piece longer than six characters is cut into chunks of at most six: "abcdefg" gives
        // "abcdef" and "g", two words.
        for (std::size_t start = 0; start < piece.size(); start += 6) {
            std::uint32_t value = 0;
            for (const char c : piece.substr(start, 6)) {
                const std::size_t digit = ArchiveKeyAlphabet.find(c);
                // A character outside the alphabet counts as digit 0. The 32-bit accumulator
                // wraps, so a six-digit chunk keeps only the low 32 bits of its value.
                value = value * 62 + static_cast<std::uint32_t>(digit == std::string::npos ? 0 : digit);
            }
            words.push_back(value);
        }
    }
    // The key always has 16 bytes. Only the first four words are stored, and any missing word
    // stays zero, so a text with no chunks gives sixteen zero bytes.
    Key key(16, 0);
    for (std::size_t i = 0; i < words.size() && i < 4; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            key[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
        }
    }
    return key;
}

// The fixed passwords cover the empty text, hyphen edge cases, every alphabet and punctuation
// character, one full chunk, multibyte UTF-8 and an inner tab.
TEST(DeriveArchiveKey, MatchesTheStepByStepDerivation) {
    const std::vector<std::string> passwords = {
        "",
        "abc",
        "Secret-Pass 42",
        "a-b-c-d-e-f",
        "--x--",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        " !\"#$%&'()*+,./:;<=>?@[\\]^_`{|}~",
        "zzzzzz",
        "\xc3\xa4rger-\xe2\x82\xac-caf\xc3\xa9",
        "tab\tinside, and; punctuation!",
    };
    for (const std::string& password : passwords) {
        // The pointer difference is the index of the failing password.
        EXPECT_EQ(Derive(password), ReferenceKey(password)) << "password #" << &password - passwords.data();
    }

    // Random printable text with plenty of hyphens, blanks and punctuation.
    std::mt19937 random(62);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> character(0x20, 0x7e);
    for (int round = 0; round < 500; ++round) {
        std::string password(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : password) {
            // The first draw emits a hyphen when it is a multiple of 5, which is 19 of the 95
            // values, exactly one in five. Otherwise a second draw chooses the character, and that
            // draw can also be a hyphen.
            c = static_cast<char>(character(random) % 5 == 0 ? '-' : character(random));
        }
        EXPECT_EQ(Derive(password), ReferenceKey(password)) << "random password of length " << password.size();
    }
}

// The digits 61, 0, 17, 42, 5, 33 come to 55888316119 in base 62. The uint32_t accumulator wraps
// just as the derivation does, so the expected word is 53741271.
TEST(DeriveArchiveKey, SixAlphabetCharactersFillTheFirstWordAsABase62Number) {
    std::string password;
    std::uint32_t expected = 0;
    for (const std::size_t digit : {61u, 0u, 17u, 42u, 5u, 33u}) {
        password += AlphabetCharacter(digit);
        expected = expected * 62 + static_cast<std::uint32_t>(digit);
    }
    const Key key = Derive(password);
    EXPECT_EQ(KeyWord(key, 0), expected);
    EXPECT_EQ(KeyWord(key, 1), 0u);
    EXPECT_EQ(KeyWord(key, 2), 0u);
    EXPECT_EQ(KeyWord(key, 3), 0u);
}

TEST(DeriveArchiveKey, KeepsOnlyTheLow32BitsOfASixDigitChunk) {
    const std::string password(6, AlphabetCharacter(61));
    std::uint64_t value = 0;
    for (int i = 0; i < 6; ++i) {
        value = value * 62 + 61;
    }
    // Six digits of 61 make 62^6-1 = 56800235583, which is above 2^32. The assertion proves the
    // truncation is really exercised, and the expected low word is 965660735.
    ASSERT_GT(value, 0xFFFFFFFFu);
    EXPECT_EQ(KeyWord(Derive(password), 0), static_cast<std::uint32_t>(value));
}

// "Kq3mZt" is a single chunk, so its second word is zero. Split by a hyphen, each half becomes its
// own word. The check that the second word is non-zero keeps the comparison of halves from passing
// trivially.
TEST(DeriveArchiveKey, AHyphenSplitsAGroupIntoTwoWords) {
    const std::string six = "Kq3mZt";
    const Key whole = Derive(six);
    const Key split = Derive(six.substr(0, 3) + "-" + six.substr(3));
    EXPECT_EQ(KeyWord(split, 0), KeyWord(Derive(six.substr(0, 3)), 0));
    EXPECT_EQ(KeyWord(split, 1), KeyWord(Derive(six.substr(3)), 0));
    EXPECT_NE(KeyWord(split, 1), 0u);
    EXPECT_EQ(KeyWord(whole, 1), 0u);
}

// One row holds a message for failures and two passwords that must derive equal keys.
struct SSameKeyCase {
    const char* szWhat;
    std::string password;
    std::string equivalent;
};

// Pairs of passwords that must derive the same key.
TEST(DeriveArchiveKey, DerivesTheSameKeyForEquivalentPasswords) {
    // A one-character string of digit 0 lets the cases say "digit 0" without fixing which
    // character that is. The empty-password case relies on it, because a chunk worth 0 stores the
    // same word as no chunk.
    const std::string digitZero(1, AlphabetCharacter(0));
    const SSameKeyCase cases[] = {
        {"blanks around are trimmed", " \t\r\n\v\fKey-Text 9 \n\r", "Key-Text 9"},
        {"leading hyphens add nothing", "--abc", "abc"},
        {"a trailing hyphen adds nothing", "abc-", "abc"},
        {"doubled hyphens add nothing", "ab--cd", "ab-cd"},
        {"a piece of seven gives a chunk of six and one of one", "abcdefg", "abcdef-g"},
        {"only the first 24 characters count", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
        {"words after the fourth are ignored", "a-b-c-d-e-f", "a-b-c-d"},
        {"a tab inside counts as digit 0", "ab\tcd", Spell({"ab", digitZero, "cd"})},
        {"a byte of 0x80 counts as digit 0", "ab\x80" "cd", Spell({"ab", digitZero, "cd"})},
        {"a byte of 0xFF counts as digit 0", "Z\xff", Spell({"Z", digitZero})},
        {"a blank inside is replaced by its code", "a b", Spell({"a", CodeOf(' '), "b"})},
        {"the empty password gives zero bytes", "", digitZero},
        {"white space alone gives zero bytes", " \t\r\n ", ""},
    };
    for (const SSameKeyCase& c : cases) {
        EXPECT_EQ(Derive(c.password), Derive(c.equivalent)) << c.szWhat;
    }
}

// Anchors the equal-key cases: the empty password gives exactly sixteen zero bytes.
TEST(DeriveArchiveKey, DistinguishesPasswordsThatDiffer) {
    EXPECT_EQ(Derive(""), Key(16, 0));
    EXPECT_NE(Derive("a b"), Derive("ab")) << "a blank inside changes the key";
    EXPECT_NE(Derive("abc"), Derive("ab-c")) << "a hyphen inside a group changes the key";
    // The 24th character is the last of the fourth six-character chunk, the final one stored.
    EXPECT_NE(Derive("abcdefghijklmnopqrstuvwx"), Derive("abcdefghijklmnopqrstuvwy"))
        << "the 24th character still counts";
}

}  // namespace
