#pragma once

#include <string>
#include <string_view>

// A UTF-8 name with every letter in upper case, as file systems that ignore
// case compare names (NTFS's table of upper-case letters, vfat, exFAT, ext4
// with casefold): two names whose folds are equal are one name there.
// Unicode's simple case mapping, letter by letter (so "ß" stays, "ſ" is
// "S"); bytes that are not valid UTF-8 stay as they are.
[[nodiscard]] std::string FoldCase(std::string_view name);
