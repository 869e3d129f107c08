#include "PasswordInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ArchiveKey.h"
#include "InputFile.h"
#include "PackErrors.h"
#include "PasswordStrength.h"
#include "StringHelpers.h"

namespace {
// Far beyond any password typed by hand (only the first 24 characters reach
// the key); a longer first line means a wrong file, such as a binary one.
constexpr std::size_t kMaxPasswordLine = 1024;
}  // namespace

void ReadPasswordFile(const std::string& path, CSecretText& password) {
    const bool fromStdin = path == "-";
    const std::string source = fromStdin ? "standard input" : "'" + path + "'";
    const int fd = fromStdin ? STDIN_FILENO : OpenRegularFile(path, "password file");
    // Byte by byte, so that nothing after the first line is consumed from a
    // pipe, and the secret sits in one buffer that is wiped at the end.
    std::vector<char> line;
    line.reserve(kMaxPasswordLine + 2);
    int error = 0;
    bool tooLong = false;
    for (char c = 0;;) {
        const ssize_t count = read(fd, &c, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = errno;
        }
        if (count <= 0 || c == '\n') {
            break;
        }
        if (line.size() > kMaxPasswordLine) {  // one byte more for a CR before the LF
            tooLong = true;
            break;
        }
        line.push_back(c);
    }
    if (!fromStdin) {
        close(fd);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    tooLong = tooLong || line.size() > kMaxPasswordLine;
    password.Assign(line.data(), line.size());
    SecureZero(line.data(), line.capacity());
    if (error != 0) {
        password.Wipe();
        throw CPackError(SystemErrorText("cannot read the password file " + source, error));
    }
    if (tooLong) {
        password.Wipe();
        throw CPackError("the first line of the password file " + source + " is longer than " +
                         DescribeByteLimit(kMaxPasswordLine) + "; is it the right file?");
    }
}

void CheckPassword(const std::string& password, bool legacy) {
    if (password.find('\0') != std::string::npos) {
        throw CUsageError("the password must not contain a NUL byte");
    }
    if (std::all_of(password.begin(), password.end(), IsSpace)) {
        throw CUsageError("the password is empty");
    }
    if (!legacy) {
        // Every byte of the password counts; only its length is worth a word.
        const std::size_t characters = static_cast<std::size_t>(std::count_if(
            password.begin(), password.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
        if (characters < kRecommendedKeyCharacters) {
            std::fprintf(stderr, "sfxpack: warning: the password has only %zu characters; use at least %zu\n",
                         characters, kRecommendedKeyCharacters);
        }
        return;
    }
    std::vector<std::uint8_t> key;
    DeriveArchiveKey(password.c_str(), key);
    const bool protectsNothing = std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
    SecureZero(key.data(), key.size());
    if (protectsNothing) {
        throw CUsageError(
            "the password derives the all-zero key, the same as the empty password, so the archive would open "
            "without it: every character but the ASCII letters, digits, space and punctuation (any non-ASCII "
            "letter, a tab) counts as the key alphabet's first letter 'v', which adds nothing to the key "
            "(see docs/password-protection.md)");
    }
    for (const std::string& part : DescribeIgnoredPasswordParts(password)) {
        std::fprintf(stderr, "sfxpack: warning: with --legacy-protection, %s\n", part.c_str());
    }
    const std::size_t counted = CountKeyCharacters(password);
    if (counted < kRecommendedKeyCharacters) {
        std::fprintf(stderr,
                     "sfxpack: warning: only %zu characters of the password count towards the key; use at least "
                     "%zu ASCII letters, digits or punctuation characters within its first 24\n",
                     counted, kRecommendedKeyCharacters);
    }
}
