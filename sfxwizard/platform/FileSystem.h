#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ScopedOverride.h"
#include "TargetDirectory.h"

// The file operations of the core. Paths are in the platform's own form
// (see Paths.h); symbolic links are followed unless an operation says not.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // Creates one directory level with default permissions. False when it
    // could not be created, also when something already exists at the path.
    virtual bool CreateDirectory(const std::string& path) = 0;

    // Whether anything (file, directory, ...) exists at the path.
    virtual bool PathExists(const std::string& path) const = 0;

    // Whether the path names an existing directory.
    virtual bool IsDirectory(const std::string& path) const = 0;

    // The bytes available to the calling user on the volume that holds the
    // path. False when the query fails (the path does not exist, ...).
    virtual bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const = 0;

    // Opens the existing directory at `path` (links on the way to it are
    // followed, as for any path the user chose) as the root of an
    // extraction. nullptr when it is not a directory or cannot be opened.
    virtual std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) = 0;
};

// The file system that the core uses; the system's own unless replaced.
IFileSystem& GetFileSystem();
// Installs a replacement (nullptr: the system's own) and returns the previous one.
IFileSystem* SetFileSystem(IFileSystem* replacement);

using CScopedFileSystem = CScopedOverride<IFileSystem, &SetFileSystem>;
