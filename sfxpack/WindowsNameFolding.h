#pragma once

#include <string>
#include <string_view>

// The form of a UTF-8 path under which Windows finds it: its file systems
// compare names without case (NameFolding.h), and the system drops dots
// and spaces at the end of every part. Two paths with the same form are one
// file or folder on Windows. Separators ("/") stay where they are.
std::string FoldForWindows(std::string_view path);
