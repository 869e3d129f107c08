#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How many characters of a password reach the archive key and tell it apart
// from other passwords. A character counts when
//   - it is a letter or digit of the key alphabet, or a character of the
//     substitution table (space and ASCII punctuation but the hyphen), and
//   - it falls within the four chunks of six that make the key (at most the
//     first 24 characters of the substituted text count at all).
// Hyphens only separate, white space around the password is trimmed, and
// every other byte (a tab, any byte of a non-ASCII character) counts as the
// alphabet's first letter, so none of them counts here.
[[nodiscard]] std::size_t CountKeyCharacters(std::string_view password);

// What of a password does not reach the key of the legacy format, each
// part once, by character positions (1 for the first character of the
// password as given; a UTF-8 sequence is one character), never by its
// text: a character that counts as the letter 'v' (a tab, a non-ASCII
// character), and the rest of the password once four key words are complete
// (characters past the 24th of the substituted text, whole hyphen pieces
// after the fourth word). White space around the password is trimmed and
// says nothing.
[[nodiscard]] std::vector<std::string> DescribeIgnoredPasswordParts(std::string_view password);

// The number of counting characters below which sfxpack warns.
inline constexpr std::size_t kRecommendedKeyCharacters = 8;
