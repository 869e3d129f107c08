#pragma once

#include <memory>
#include <string>

#include "TargetDirectory.h"

// The POSIX target directory: descriptors of the folders, *at() calls with
// O_NOFOLLOW at every level. nullptr when `path` is not an openable directory.
std::unique_ptr<ITargetDirectory> OpenPosixTargetDirectory(const std::string& path);
