#pragma once

#include <memory>
#include <string>

#include "TargetDirectory.h"

// How the POSIX target directory reaches a path below it, never through a
// symbolic link and never above it.
enum class EPathResolution {
    // The kernel resolves the whole path in one call (openat2 with
    // RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS): falls back to LevelByLevel
    // where the kernel has no such call.
    InOneCall,
    // One openat(O_NOFOLLOW) a level, from the target directory down.
    LevelByLevel,
};

// The POSIX target directory: every path resolved afresh from the held
// directory for each operation. nullptr when `path` is not an openable
// directory.
std::unique_ptr<ITargetDirectory> OpenPosixTargetDirectory(const std::string& path,
                                                           EPathResolution resolution = EPathResolution::InOneCall);
