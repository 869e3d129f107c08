#pragma once

#include <string_view>

#include "ZipReader.h"

// What the extraction makes of an entry, decided from the entry alone (the
// disk is the engine's to look at). The engine refuses every entry that the
// rules refuse; sfxpack also refuses what the extraction would take only
// under a changed name, so that an archive that packs installs as packed.
//
// The names that the target system holds: on Windows a name that the
// system would read differently than written (a device, a stream, a drive)
// or change (a trailing dot) is refused too, as is a drive or root prefix,
// which other systems drop.
enum class ETargetNames { Posix, Windows };

enum class EEntryFault {
    None,
    // Refused by the extraction.
    NulByte,             // the system would cut the name short there
    DotDotSegment,       // the name climbs out of the target directory
    NoName,              // a file or link whose path is the target directory itself
    DirectoryWithData,   // a directory entry must be empty
    Encrypted,           // ZIP-level encryption
    UnsupportedMethod,   // neither stored nor deflated
    UnsafeLinkTarget,    // a link that leads out of the target directory
    // Taken by the extraction under a changed name.
    DrivePrefix,         // "C:" in front of the name is dropped
    AbsoluteName,        // leading separators are dropped
    Backslash,           // "\" is read as a separator
    // Refused by the extraction on Windows (ETargetNames::Windows); from
    // DeviceName on in the order of EWindowsNameFault (platform/WindowsNames.h).
    RootedName,          // a drive ("C:") or a root ("/") in front
    DeviceName,          // a segment that Windows opens as a device ("CON", "nul.txt")
    TrailingDotOrSpace,  // a segment that Windows would store without them
    Colon,               // a file stream ("a:s") to Windows
    ReservedCharacter,   // one of < > " | ? *
    ControlCharacter,    // bytes 1 to 31
    LongSegment,         // a segment longer than a Windows file system holds
};


// Whether the extraction refuses an entry with this fault; it takes the
// others under a changed name.
[[nodiscard]] bool IsRefusedByExtraction(EEntryFault fault);

// The name rules for a name with "/" separators: a fault that the
// extraction refuses comes before one that it only changes.
[[nodiscard]] EEntryFault CheckEntryName(std::string_view name, bool directory, ETargetNames names);

// The name rules (with the backslashes of the stored name), then the
// entry's data, method and encryption. The link target is checked apart,
// once it has been read.
[[nodiscard]] EEntryFault CheckEntry(const CZipEntryInfo& info, ETargetNames names);

// Whether the extraction creates a symbolic link at `linkPath` (relative
// to the target directory) that holds `target`: UnsafeLinkTarget or None.
[[nodiscard]] EEntryFault CheckLinkTarget(std::string_view linkPath, std::string_view target);

// The reason in words that follow the entry's name ("... has a drive
// prefix, which the installer drops").
[[nodiscard]] const char* DescribeEntryFault(EEntryFault fault);
