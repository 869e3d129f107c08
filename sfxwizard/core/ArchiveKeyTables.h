#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fixed tables that turn an archive password into its key and check it.
// sfxwizard and the packer sfxpack both build on exactly these values: an
// archive written with other tables cannot be opened. Never change them.

// The 62 letters and digits in key-digit order: a character's position is its
// digit value in the base-62 chunk numbers of the key derivation.
extern const std::string_view ArchiveKeyAlphabet;

// One entry of the substitution table: every occurrence of cCharacter in the
// password is replaced by the two characters of szCode.
struct SArchiveKeySubstitution {
    char cCharacter;
    char szCode[3];
};

// The space and every printable ASCII punctuation character except '-', each
// once, with its two-character code; applied in this order.
extern const std::array<SArchiveKeySubstitution, 32> ArchiveKeySubstitutions;

// The hyphen-minus is kept out of the substitution table: it separates the
// pieces of the password.
inline constexpr char ArchiveKeyPieceSeparator = '-';

// The decrypted PWDTEST words of the right password add up to this value
// (modulo 2^32).
extern const std::uint32_t PasswordVerificationTarget;

// Initialisation vector of the payload's CBC encryption.
extern const std::array<std::uint8_t, 16> PayloadInitialChainBlock;
