#pragma once

#include <cstddef>

// Path conventions of Windows: backslashes, drive letters, and the
// 260-character buffers (terminator included) of the classic Win32 calls.
inline constexpr char kPathSeparator = '\\';
inline constexpr std::size_t kMaxPath = 260;
// The longest path of an extracted file, in UTF-16 units, terminator
// included: the limit of the "\\?\" form that the target's file calls take.
inline constexpr std::size_t kMaxTargetPath = 32767;
// Extracted names must be ones that Windows holds as written: no device,
// stream, reserved character or trailing dot.
inline constexpr bool kWindowsFileNames = true;

// The temporary folder: the first of these variables that names a folder,
// else the fixed fallback.
inline constexpr const char* kTempVariables[] = {"TEMP", "TMP"};
inline constexpr const char* kTempFallback = "C:\\Temp";
// What "[ProgFiles]" becomes when the shell cannot tell.
inline constexpr const char* kProgramFilesFallback = "C:\\Program Files";
