#pragma once

#include <cstdint>
#include <string>

// The rules of a typed target directory, the same for the wizard's
// directory page and the command line, so that both refuse the same paths
// with the same messages.

// Drops blanks around the path, then backslashes at its end, then forward
// slashes at its end; the root keeps its one.
void TrimTargetDir(std::string& path);

// A leading "~" or "~/" as a shell expands it: the home directory from
// HOME, or from the user database when HOME is unset or empty; "~name" and
// "~name/" with the home directory of the user "name" from the user
// database (on Windows only "~", from the profile folder). A user who is
// not known, and a "~" anywhere else, stay as typed, so that the path is
// then refused as relative.
void ExpandHomeDirectory(std::string& path);

// 0 for an absolute path; else the message that refuses it: 202 for an
// empty path or one that still starts with a folder macro ("["), 203 for
// a relative one.
[[nodiscard]] int TargetDirTextError(const std::string& path);

// The free space of the volume of the deepest existing part of the path,
// for the calling user; 0 when it is unknown (a relative path, a failed
// query).
[[nodiscard]] std::uint64_t FreeSpaceFor(const std::string& path);

// False only when both the required and the free space are known (not 0)
// and the free space is not larger than the required space.
[[nodiscard]] bool HasEnoughSpace(std::int64_t nRequired, std::uint64_t nFree);
