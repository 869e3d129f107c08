#pragma once

#include <string>

#include "PackOptions.h"

// Reads the password from the first line of a file, or of standard input for
// "-", without its line end (LF or CR LF). Throws CPackError when the file
// cannot be read.
void ReadPasswordFile(const std::string& path, CSecretText& password);

// Throws CUsageError for a password that the archive cannot use: one that is
// empty or blank (it would derive the all-zero key, so any blank entry would
// open the archive) or holds a NUL byte (the stub reads it only up to there).
void CheckPassword(const std::string& password);
