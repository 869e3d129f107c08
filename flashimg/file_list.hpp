#pragma once
// The first half of a run: reads the list file and writes, beside every
// listed file, its response file (HTTP header, then the file's bytes),
// filling the file table for the image writer.

#include "file_table.hpp"

#include <cstdio>

enum class EListOutcome
{
    AllRead,        // every listed file is in the table
    SomeUnreadable, // the table holds the readable files; others were reported
    Stopped,        // the run must end without an image; the reason was printed
};

// Reads list (opened binary) line by line to its end. Lines whose first
// character is a space or '*', lines of three characters or fewer (line end
// included) and lines empty once cut at their first CR or LF are skipped.
// Progress and errors go to console.
EListOutcome read_file_list(std::FILE* list, CFileTable& table, std::FILE* console);
