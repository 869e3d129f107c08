#include "EntryRules.h"

#include "ExtractionPaths.h"
#include "ZipFormat.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsRefusedByExtraction(EEntryFault fault) {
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

EEntryFault CheckEntryName(std::string_view name, bool directory) {
    if (name.find('\0') != std::string_view::npos) {
        return EEntryFault::NulByte;
    }
    const bool drivePrefix = name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
    const std::string_view path = drivePrefix ? name.substr(2) : name;
    if (HasDotDotSegment(path)) {
        return EEntryFault::DotDotSegment;
    }
    if (!directory && CountNamedSegments(path) == 0) {
        return EEntryFault::NoName;
    }
    if (drivePrefix) {
        return EEntryFault::DrivePrefix;
    }
    if (!path.empty() && path.front() == '/') {
        return EEntryFault::AbsoluteName;
    }
    if (name.find('\\') != std::string_view::npos) {
        return EEntryFault::Backslash;
    }
    return EEntryFault::None;
}

EEntryFault CheckEntry(const CZipEntryInfo& info) {
    const EEntryFault nameFault = CheckEntryName(info.m_strName, info.m_bDirectory);
    if (IsRefusedByExtraction(nameFault)) {
        return nameFault;
    }
    if (info.m_bDirectory && info.m_nUncompressedSize != 0) {
        return EEntryFault::DirectoryWithData;
    }
    if (info.m_bEncrypted) {
        return EEntryFault::Encrypted;
    }
    if (info.m_nMethod != ZipFormat::kMethodStored && info.m_nMethod != ZipFormat::kMethodDeflated) {
        return EEntryFault::UnsupportedMethod;
    }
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
    }
    return "is refused";
}
