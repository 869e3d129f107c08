#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TargetDirectory.h"
#include "Win32Api.h"

// The long form ("\\?\C:\...", "\\?\UNC\server\...") of a UTF-8 path,
// which the file calls take beyond 260 characters; relative paths, "/",
// "." and ".." are resolved first, as the classic calls would. nullopt for
// text that is not UTF-8 or holds a NUL.
std::optional<std::wstring> ExtendedPath(const std::string& path);

// The attributes at a UTF-8 path itself (a link is not followed);
// INVALID_FILE_ATTRIBUTES when nothing is there or the name is unusable.
DWORD AttributesOf(const std::string& path);

// The Windows target directory: the target held open, every level below it
// opened relative to the handle of the one above (NtCreateFile with a root
// directory), each folder checked by its handle and by its folder's listing
// to be a plain directory (no link or junction) and held without sharing
// deletion, so that it cannot be renamed away; files are created new.
// nullptr when `path` is not a directory.
std::unique_ptr<ITargetDirectory> OpenWin32TargetDirectory(const std::string& path);
