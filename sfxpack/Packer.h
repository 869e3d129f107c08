#pragma once

#include "PackOptions.h"

// Writes the self-extracting archive that the options describe: the stub's
// program bytes followed by a resource container with PROJECT, LICENSE,
// PWDTEST (with a password) and ARCHIVE, then any --raw blocks; for a
// Windows stub, the same blocks as its resources of type FILE. Throws
// CPackError (or CUsageError for a bad password) on failure, after which
// neither the output nor a temporary file exists. Wipes the password.
void Pack(CPackOptions& options);

// sfxwizard (or, for Windows archives, sfxwizard.exe) in the directory of
// the running sfxpack executable.
std::string DefaultStubPath(bool windows = false);
