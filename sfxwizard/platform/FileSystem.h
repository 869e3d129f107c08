#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ScopedOverride.h"

// What lies at a path, looked at without following a symbolic link there.
enum class EPathKind { None, File, Directory, SymbolicLink, Other };

// A file opened for writing by IFileSystem::CreateFileForWriting. Closed
// when destroyed if Close was not called.
class IWritableFile {
public:
    virtual ~IWritableFile() = default;

    // Writes all of the bytes. False on any failure (disk full, I/O error).
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // Sets the permission bits (rwx of owner, group and others only) and the
    // last-write time (seconds since the Unix epoch; the last-access time
    // becomes the current time). False when either could not be set.
    virtual bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) = 0;

    // Flushes and closes. False when data could not be written after all.
    virtual bool Close() = 0;
};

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

    // What is at the path itself; a symbolic link is reported as such.
    virtual EPathKind GetPathKind(const std::string& path) const = 0;

    // Creates or truncates a regular file for writing. Never follows a
    // symbolic link at the path (an existing link makes it fail). nullptr
    // when the file cannot be opened.
    virtual std::unique_ptr<IWritableFile> CreateFileForWriting(const std::string& path) = 0;

    // Deletes the file or symbolic link at the path (the link itself, never
    // what it points to). A directory is not removed: false.
    virtual bool RemoveFile(const std::string& path) = 0;

    // Creates a symbolic link at `path` holding `target` as it is. False when
    // something exists at the path or the link cannot be created.
    virtual bool CreateSymbolicLink(const std::string& target, const std::string& path) = 0;
};

// The file system that the core uses; the system's own unless replaced.
IFileSystem& GetFileSystem();
// Installs a replacement (nullptr: the system's own) and returns the previous one.
IFileSystem* SetFileSystem(IFileSystem* replacement);

using CScopedFileSystem = CScopedOverride<IFileSystem, &SetFileSystem>;
