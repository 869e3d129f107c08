#pragma once

#include <memory>
#include <string>

#include "TargetDirectory.h"
#include "Win32Api.h"

// The attributes at a UTF-8 path itself (a link is not followed);
// INVALID_FILE_ATTRIBUTES when nothing is there or the name is unusable.
DWORD AttributesOf(const std::string& path);

// The Windows target directory: paths below the held root, every folder on
// the way checked to be a directory and no reparse point (link or junction)
// before anything below it is touched. nullptr when `path` is not a
// directory.
std::unique_ptr<ITargetDirectory> OpenWin32TargetDirectory(const std::string& path);
