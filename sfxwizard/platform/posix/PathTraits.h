#pragma once

#include <climits>
#include <cstddef>

// Path conventions of POSIX systems.
inline constexpr char kPathSeparator = '/';
// The longest path, terminator included.
inline constexpr std::size_t kMaxPath = PATH_MAX;
// The longest path of an extracted file, in bytes, terminator included.
inline constexpr std::size_t kMaxTargetPath = PATH_MAX;
// Any name without a NUL or a ".." segment is held as written.
inline constexpr bool kWindowsFileNames = false;

// The temporary folder: the first of these variables that names a folder,
// else the fixed fallback.
inline constexpr const char* kTempVariables[] = {"TEMP", "TMP", "TMPDIR"};
inline constexpr const char* kTempFallback = "/tmp";
// What "[ProgFiles]" becomes when no folder source can tell.
inline constexpr const char* kProgramFilesFallback = "/opt";
