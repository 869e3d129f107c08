#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "PathTraits.h"  // kPathSeparator, kMaxPath: from the platform's folder
#include "TextEncoding.h"

// Path values of an archive project (TargetDir, DeployLicensePath,
// AutoRunFile) may have been written on another platform: this turns their
// separators into the platform's own, in place.
void NormalizeProjectPath(std::string& path);

// Whether the path is relative (on POSIX: does not start with '/').
bool IsRelativePath(const std::string& path);

inline bool IsPathSeparator(char c) { return c == kPathSeparator; }

// The length of a UTF-8 path in the units of kMaxTargetPath: bytes on
// POSIX, UTF-16 units on Windows.
inline std::size_t SystemPathLength(std::string_view path) {
    return kWindowsFileNames ? Utf16Length(path) : path.size();
}
