#pragma once

#include <string>
#include <vector>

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
// ZIP file at zipPath is overwritten. The files named in `excluded` (the
// output and sfxpack's own temporary files, which may lie inside the folder)
// are left out, matched by identity, not by name; those that do not exist
// are ignored.
void ZipFolder(const std::string& folder, const std::string& zipPath, const std::vector<std::string>& excluded);
