#pragma once

#include <string>

// Writes the contents of a folder as a ZIP file (the folder itself is not an
// entry). Entries are written depth first, each folder before its contents
// and the entries of a folder sorted by name byte by byte, so that the same
// tree always gives the same order. Files are deflated; every entry keeps its
// Unix mode and modification time (DOS time and an extended-timestamp field);
// a folder is an entry of its own; a symbolic link is stored as a link (its
// target is the data), never followed. Names are UTF-8 and flagged so.
// Throws CPackError for a name that is not UTF-8 or holds a backslash (the
// stub would read it as a separator), for anything but files, folders and
// links (a device, a socket, a pipe), and for any read or write failure. The
// ZIP file at zipPath is overwritten.
void ZipFolder(const std::string& folder, const std::string& zipPath);
