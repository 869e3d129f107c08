#pragma once

#include <string>

#include "PackOptions.h"

// Reads the password from the first line of a file, or of standard input for
// "-", without its line end (LF or CR LF). Throws CPackError when the file
// cannot be read.
void ReadPasswordFile(const std::string& path, CSecretText& password);

// Throws CUsageError for a password that the archive cannot use: one that is
// empty or blank or holds a NUL byte (the stub reads it only up to there);
// for the legacy format (`legacy`) also one that derives the all-zero key
// (the empty password's). Warns on standard error about a short password
// and, for the legacy format, about every part of it that does not reach
// the key.
void CheckPassword(const std::string& password, bool legacy);
