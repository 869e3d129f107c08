#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Path rules of an extraction run. Entry names arrive from the ZIP reader in
// UTF-8 with "/" separators; every result here is relative to the target
// directory and uses the platform's separator.

// The entry name as a path below the target directory: a drive prefix
// ("C:") and leading separators dropped, trailing separators stripped.
[[nodiscard]] std::string RelativeEntryPath(std::string_view name);

// Whether any segment of the path is exactly "..".
[[nodiscard]] bool HasDotDotSegment(std::string_view path);

// The folder part of a relative path: everything before its last
// separator ("" when it has none).
[[nodiscard]] std::string ParentPath(std::string_view relative);

// The number of segments that name something (neither empty nor ".").
[[nodiscard]] std::size_t CountNamedSegments(std::string_view path);

// The segments that name something, joined by the platform's separator: one
// text for every spelling of one path ("a//./b/" and "a/b" give "a/b").
[[nodiscard]] std::string CanonicalRelativePath(std::string_view path);

// The target directory joined with a relative path (the target itself when
// the path is empty).
[[nodiscard]] std::string JoinTargetPath(const std::string& targetDir, std::string_view relative);

// Where the licence copy goes, below the target directory: the project's
// DeployLicensePath with its separators made the platform's own, or
// "license.txt" when that path is absolute (a leading separator of either
// kind, or a drive letter) or climbs out with a ".." segment.
[[nodiscard]] std::string LicenseRelativePath(std::string deployPath);

// Whether a symbolic link at `linkPath` (relative to the target directory)
// holding `target` stays inside the target directory: the target is
// relative, its leading ".." segments do not climb above the target
// directory, and no ".." follows a named segment. That last rule keeps the
// check sound without looking at the disk: a named segment may itself be a
// link (made by this archive before or after), and ".." behind it would
// climb from wherever that link leads.
[[nodiscard]] bool IsContainedLinkTarget(std::string_view linkPath, std::string_view target);

// ASCII letters lower-cased; every other byte (UTF-8 sequences included)
// unchanged.
[[nodiscard]] std::string LowerCaseAscii(std::string text);
