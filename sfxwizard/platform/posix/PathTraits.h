#pragma once

#include <climits>
#include <cstddef>

// Path conventions of POSIX systems.
inline constexpr char kPathSeparator = '/';
// The longest path, terminator included.
inline constexpr std::size_t kMaxPath = PATH_MAX;
