#pragma once

#include <optional>
#include <string>

#include "ui/win32/Win32Ui.h"

// The shell's folder browser (file-system folders only, the newer dialog
// style), opened on initialPath when it names a folder. Nothing when it is
// cancelled, or the choice has no file-system path.
[[nodiscard]] std::optional<std::string> BrowseForFolder(HWND hOwner, const std::string& title,
                                                         const std::string& initialPath);
