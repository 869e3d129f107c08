#pragma once
// Writing the response files: each listed file's HTTP header and bytes,
// beside the listed file.

#include "file_copy.hpp"
#include "file_list.hpp"
#include "console.hpp"
#include "file_table.hpp"

#include <cstdio>

// Writes the response file of every record from its open listed file, in
// list order, and closes the listed files. A response file appears complete
// or not at all: it is written under a temporary name and then put in place.
// Its header states the number of bytes that were read, and a listed file
// that no longer has the size it had when it was opened stops the run.
// False, after printing the reason, when the run must stop.
bool write_response_files(const CFileTable& table, CListedFiles& files, CConsole& console);

// Reports a copy of record's listed file that did not read its recorded size
// (the file changed) or could not read it (nReadError tells why): the
// outcomes Shorter, Longer and ReadFailed of copied.
void report_listed_file_failure(const CFileRecord& record, const CCopyResult& copied, int nReadError,
                                CConsole& console);
