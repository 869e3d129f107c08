#pragma once
// Outputs that would destroy inputs or each other, found before anything is
// written: two listed files whose response files are one file (the image
// would serve one file's bytes for the other), a listed file that is another
// one's response file (it would be overwritten), the image written over a
// response file, and a response file that cannot be replaced.

#include "file_access.hpp"
#include "console.hpp"
#include "file_table.hpp"

#include <cstdio>

// True when the run may write; otherwise the conflict was printed.
bool check_output_conflicts(const CFileTable& table, const CFileIdentity& image, CConsole& console);
