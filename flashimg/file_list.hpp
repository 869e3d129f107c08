#pragma once
// The first half of a run, before anything is written: reads the list file,
// opens every listed file that can be read and records it in the file table.

#include "file_access.hpp"
#include "file_table.hpp"

#include <array>
#include <cstdio>

// The listed files that enter the image, open from the moment they were
// checked until their bytes are copied, so that what was checked is what is
// read. Index i belongs to record i of the file table.
using CListedFiles = std::array<CFile, kMaxFiles>;

enum class EListOutcome
{
    AllRead,        // every listed file is in the table
    SomeUnreadable, // the table holds the readable files; others were reported
    Stopped,        // the run must end without an image; the reason was printed
    Refused,        // the image would overwrite a listed file; nothing may be written
};

// Reads list (opened binary) line by line to its end. Lines whose first
// character is a space or '*', lines of three characters or fewer (line end
// included) and lines empty once cut at their first CR or LF are skipped.
// Only regular files are taken; others are reported and left out. Every
// listed name, even one behind a line that stopped the run, is compared with
// image, the file the image is to be written to. Progress and errors go to
// console.
EListOutcome read_file_list(std::FILE* list, const CFileIdentity& image, CFileTable& table, CListedFiles& files,
                            std::FILE* console);
