#pragma once

#include <string>

#include "ScopedOverride.h"

// Well-known folders of the system and the user, by the numbers that the
// Windows shell gives them, so that one table of folder macros serves every
// platform.
enum ESpecialFolder : int {
    FolderPrograms = 2,
    FolderPersonal = 5,
    FolderMyMusic = 13,
    FolderMyVideo = 14,
    FolderDesktopDirectory = 16,
    FolderCommonPrograms = 23,
    FolderCommonDesktopDirectory = 25,
    FolderWindows = 36,
    FolderSystem = 37,
    FolderProgramFiles = 38,
    FolderMyPictures = 39,
    FolderCommonDocuments = 46,
    FolderCommonMusic = 53,
    FolderCommonPictures = 54,
    FolderCommonVideo = 55,
};

// Where the special folders come from (the shell on Windows, the XDG user
// directories and fixed places on Linux).
class IFolderSource {
public:
    virtual ~IFolderSource() = default;

    // False when the folder service as a whole cannot be used; then no folder
    // is queried at all.
    virtual bool IsAvailable() const = 0;

    // The absolute path of the folder. False when the platform has no such
    // folder or it does not exist; the folder is never created.
    virtual bool GetFolder(int folder, std::string& path) const = 0;
};

// The folder source that the core uses; the system's own unless replaced.
IFolderSource& GetFolderSource();
// Installs a replacement (nullptr: the system's own) and returns the previous one.
IFolderSource* SetFolderSource(IFolderSource* replacement);

using CScopedFolderSource = CScopedOverride<IFolderSource, &SetFolderSource>;
