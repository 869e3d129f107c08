#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EntryRules.h"

// One thing to put into the archive.
struct CFolderEntry {
    std::string m_strPath;  // on disk
    std::string m_strName;  // in the archive, "/" separated, "/" at the end of a folder
    struct stat m_stat {};  // of the link itself, or of what it points to when it is followed
    bool m_bFollowed = false;    // a link that is stored as what it points to
    std::string m_strLinkTarget;  // for a link stored as a link
};

// The entries of a folder, in the order of the archive, and what they add up to.
struct CFolderScan {
    std::vector<CFolderEntry> m_entries;
    std::uint64_t m_nFiles = 0;
    std::uint64_t m_nFolders = 0;
    std::uint64_t m_nLinks = 0;
    // Bytes of file contents and link targets (saturating at 2^64 - 1).
    std::uint64_t m_nTotalBytes = 0;
};

// Lists the contents of a folder for the archive (the folder itself is not
// an entry): depth first, each folder before its contents, the entries of a
// folder sorted by name byte by byte, so that the same tree always gives the
// same order.
//
// Throws CPackError for what the stub could not extract as it stands:
//   - a name that is not UTF-8 or holds a backslash (a separator to the stub);
//   - with ETargetNames::Windows, a name that Windows cannot hold as written
//     (EntryRules.h), and two names of one folder that are one name to
//     Windows (WindowsNameFolding.h: "Readme.txt" and "README.TXT");
//   - anything but files, folders and links (a device, a socket, a FIFO);
//   - a symbolic link that is absolute or climbs out of the folder, which the
//     stub refuses to create. With `dereference`, such a link is stored as
//     what it points to instead (a file, or a folder with its contents), and
//     a link that leads back into a folder containing it is refused.
// Links that stay inside are stored as links and never followed. The files
// named in `excluded` (the output and sfxpack's own temporary files, which may
// lie inside the folder) are left out, matched by identity, not by name;
// those that do not exist are ignored.
CFolderScan ScanFolder(const std::string& folder, const std::vector<std::string>& excluded, bool dereference,
                       ETargetNames names);
