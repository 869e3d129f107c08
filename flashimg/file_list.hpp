#pragma once
// The first half of a run, before anything is written: reads the list file
// (or walks the site folder, site_folder.hpp), opens every listed file that
// can be read and records it in the file table.

#include "console.hpp"
#include "file_access.hpp"
#include "file_table.hpp"

#include <array>
#include <cstdio>

class CTypesFile;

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

// What the first half of a run fills, and what it checks against.
struct CListingRun
{
    const CFileIdentity& m_image; // the file the image is to be written to
    const CTypesFile* m_pTypes;   // the types file read with --types, or nullptr
    CFileTable& m_table;
    CListedFiles& m_files;
    CConsole& m_console;
    EListOutcome m_outcome = EListOutcome::AllRead;
};

// Opens the listed file pszName at pszPath (the name itself, or the name
// behind its site folder) and, if it is a regular file that fits the image,
// records it; nLine says where it is listed. Only regular files are taken;
// others are reported and left out. Nothing is written yet. Updates the
// run's outcome.
void add_listed_file(const char* pszName, const char* pszPath, unsigned long nLine, CListingRun& run);

// Reports and stops the run for a name longer than a name may be.
void refuse_long_name(unsigned long nLine, CListingRun& run);

// Reads list (opened binary) line by line to its end. Lines whose first
// character is a space or '*', lines of three characters or fewer (line end
// included) and lines empty once cut at their first CR or LF are skipped,
// with a warning where the line holds a name. Every listed name, even one
// behind a line that stopped the run, is compared with the image: the image
// must not be written over a listed file.
EListOutcome read_file_list(std::FILE* list, CListingRun& run);
