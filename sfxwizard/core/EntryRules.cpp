/*
 * Decides from an entry's name, flags and link target alone whether the extraction refuses the
 * entry, takes it under a changed name, or takes it as written. CheckEntryName applies the name
 * rules in a fixed order, so that a refused fault is reported before a renaming one. CheckEntry
 * runs it first and then the data, encryption and method rules. CheckLinkTarget is a separate step
 * once the target has been read. Windows segment faults come from CheckWindowsNameSegment and are
 * mapped into EEntryFault by position.
 */
#include "EntryRules.h"

#include "ExtractionPaths.h"
#include "WindowsNames.h"
#include "ZipFormat.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsAnySeparator(char c) { return c == '/' || c == '\\'; }

// The entry rule for what Windows cannot hold in one segment: the faults
// of both lists stand in the same order.
EEntryFault WindowsSegmentFault(std::string_view segment) {
    const EWindowsNameFault fault = CheckWindowsNameSegment(segment);
    // Only the distance between the two ends is checked, so the faults in between must keep the
    // same order in both enums; the mapping below then adds the Windows fault's offset from
    // DeviceName to EEntryFault::DeviceName.
    static_assert(static_cast<int>(EEntryFault::LongSegment) - static_cast<int>(EEntryFault::DeviceName) ==
                  static_cast<int>(EWindowsNameFault::LongSegment) - static_cast<int>(EWindowsNameFault::DeviceName));
    return fault == EWindowsNameFault::None
               ? EEntryFault::None
               : static_cast<EEntryFault>(static_cast<int>(EEntryFault::DeviceName) + static_cast<int>(fault) -
                                          static_cast<int>(EWindowsNameFault::DeviceName));
}

// The Windows rules for every segment that names something.
EEntryFault CheckWindowsSegments(std::string_view path) {
    std::size_t start = 0;
    // The loop runs while start <= size, so an empty segment after a trailing separator is visited
    // too. For "a\\con.txt" the segments are "a" and "con.txt", and the first fault from the left
    // wins.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsAnySeparator(path[end])) {
            ++end;
        }
        const std::string_view segment = path.substr(start, end - start);
        // Empty segments (from "//" or an edge) and "." name nothing and are left alone.
        if (!segment.empty() && segment != ".") {
            if (const EEntryFault fault = WindowsSegmentFault(segment); fault != EEntryFault::None) {
                return fault;
            }
        }
        start = end + 1;
    }
    return EEntryFault::None;
}

}  // namespace

bool IsRefusedByExtraction(EEntryFault fault) {
    // Only None and the three faults that the extraction fixes by renaming are taken; every other
    // fault is refused, including all the Windows-only ones.
    switch (fault) {
    case EEntryFault::None:
    case EEntryFault::DrivePrefix:
    case EEntryFault::AbsoluteName:
    case EEntryFault::Backslash:
        return false;
    default:
        return true;
    }
}

EEntryFault CheckEntryName(std::string_view name, bool directory, ETargetNames names) {
    // Checked first: any later check would see a name that the system cuts short at the NUL.
    if (name.find('\0') != std::string_view::npos) {
        return EEntryFault::NulByte;
    }
    // The prefix is stripped before the ".." and NoName checks, so "C:../x" is still caught as
    // DotDotSegment.
    const bool drivePrefix = name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
    const std::string_view path = drivePrefix ? name.substr(2) : name;
    if (HasDotDotSegment(path)) {
        return EEntryFault::DotDotSegment;
    }
    // A directory may name the target folder itself (for example "./"); a file or link may not.
    if (!directory && CountNamedSegments(path) == 0) {
        return EEntryFault::NoName;
    }
    if (names == ETargetNames::Windows) {
        // On Windows either separator roots a name. "C:/x" gives RootedName here, but DrivePrefix
        // on Posix.
        if (drivePrefix || (!path.empty() && IsAnySeparator(path.front()))) {
            return EEntryFault::RootedName;
        }
        if (const EEntryFault fault = CheckWindowsSegments(path); fault != EEntryFault::None) {
            return fault;
        }
    }
    if (drivePrefix) {
        return EEntryFault::DrivePrefix;
    }
    // Only '/' counts as absolute. On Posix, "\\x" falls through to Backslash.
    if (!path.empty() && path.front() == '/') {
        return EEntryFault::AbsoluteName;
    }
    // This searches the whole name, drive prefix included.
    if (name.find('\\') != std::string_view::npos) {
        return EEntryFault::Backslash;
    }
    return EEntryFault::None;
}

EEntryFault CheckEntry(const CZipEntryInfo& info, ETargetNames names) {
    const EEntryFault nameFault = CheckEntryName(info.m_strName, info.m_bDirectory, names);
    if (IsRefusedByExtraction(nameFault)) {
        return nameFault;
    }
    // The refused name faults are returned before any data rule, so a name fault is what gets
    // reported for such an entry.
    if (info.m_bDirectory && info.m_nUncompressedSize != 0) {
        return EEntryFault::DirectoryWithData;
    }
    if (info.m_bEncrypted) {
        return EEntryFault::Encrypted;
    }
    if (info.m_nMethod != ZipFormat::kMethodStored && info.m_nMethod != ZipFormat::kMethodDeflated) {
        return EEntryFault::UnsupportedMethod;
    }
    // A renaming fault from the name (DrivePrefix, AbsoluteName) outranks the flag for a backslash
    // in the stored name.
    if (nameFault == EEntryFault::None && info.m_bBackslashInName) {
        return EEntryFault::Backslash;
    }
    return nameFault;
}

EEntryFault CheckLinkTarget(std::string_view linkPath, std::string_view target) {
    // A NUL would cut the target short: "x/..\0" would become "x/..".
    if (target.find('\0') != std::string_view::npos || !IsContainedLinkTarget(linkPath, target)) {
        return EEntryFault::UnsafeLinkTarget;
    }
    return EEntryFault::None;
}

const char* DescribeEntryFault(EEntryFault fault) {
    switch (fault) {
    case EEntryFault::None:
        return "is fine";
    case EEntryFault::NulByte:
        return "holds a NUL byte";
    case EEntryFault::DotDotSegment:
        return "has a \"..\" segment, which would climb out of the target folder";
    case EEntryFault::NoName:
        return "names the target folder itself, not a file in it";
    case EEntryFault::DirectoryWithData:
        return "is a folder (its name ends in \"/\" or its attributes say so) but holds data";
    case EEntryFault::Encrypted:
        return "is encrypted; the installer reads no ZIP encryption (protect the whole archive with a password instead)";
    case EEntryFault::UnsupportedMethod:
        return "is compressed with a method other than stored or deflated, which the installer cannot read";
    case EEntryFault::UnsafeLinkTarget:
        return "is a symbolic link that leads outside the target folder (absolute, climbing out, \"..\" after a "
               "named segment, or holding a NUL byte)";
    case EEntryFault::DrivePrefix:
        return "starts with a drive prefix, which the installer drops";
    case EEntryFault::AbsoluteName:
        return "is an absolute path; the installer drops its leading \"/\"";
    case EEntryFault::Backslash:
        return "holds a backslash, which the installer reads as a folder separator";
    case EEntryFault::RootedName:
        return "starts with a drive or a root (\"C:\", \"/\"), not inside the target folder";
    case EEntryFault::DeviceName:
        return "has a part that Windows reads as a device (CON, NUL, COM1, LPT1 and the like, with any extension)";
    case EEntryFault::TrailingDotOrSpace:
        return "has a part that ends in a dot or a space, which Windows drops";
    case EEntryFault::Colon:
        return "holds a \":\", which Windows reads as a drive or a file stream";
    case EEntryFault::ReservedCharacter:
        return "holds one of < > \" | ? *, which Windows does not allow in names";
    case EEntryFault::ControlCharacter:
        return "holds a control character, which Windows does not allow in names";
    case EEntryFault::LongSegment:
        return "has a part longer than 255 characters, more than Windows file systems hold";
    }
    // Reached only for a value outside the enumerators, which no case above matches.
    return "is refused";
}
