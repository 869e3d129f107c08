#pragma once

#include <cstddef>
#include <string>

#include "PathTraits.h"  // kPathSeparator, kMaxPath: from the platform's folder

// Path values of an archive project (TargetDir, DeployLicensePath,
// AutoRunFile) may have been written on another platform: this turns their
// separators into the platform's own, in place.
void NormalizeProjectPath(std::string& path);

// Whether the path is relative (on POSIX: does not start with '/').
bool IsRelativePath(const std::string& path);

inline bool IsPathSeparator(char c) { return c == kPathSeparator; }
