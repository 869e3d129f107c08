#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// What lies at a path, looked at without following a symbolic link there.
enum class EPathKind { None, File, Directory, SymbolicLink, Other };

// A file opened for writing by ITargetDirectory::CreateFile. Closed when
// destroyed if Close was not called.
class IWritableFile {
public:
    virtual ~IWritableFile() = default;

    // Writes all of the bytes. False on any failure (disk full, I/O error).
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // Memory that is the file's content, `size` bytes, for a file that
    // nothing was written to yet: the space is reserved on the disk first,
    // so that a full disk fails here and never while the memory is filled.
    // The memory stays valid until SetAttributes, Close or destruction,
    // whichever comes first. An empty span when the file cannot be mapped
    // (too large, no room, a system that cannot): the caller then writes
    // with Write, and the file is as it was.
    virtual std::span<std::uint8_t> MapForWriting(std::uint64_t size) {
        static_cast<void>(size);
        return {};
    }

    // Sets the permission bits (rwx of owner, group and others only) and the
    // last-write time (seconds since the Unix epoch; the last-access time
    // becomes the current time). False when either could not be set.
    virtual bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) = 0;

    // Flushes and closes. False when data could not be written after all.
    virtual bool Close() = 0;
};

// The target directory of an extraction, held open for the whole run.
// Every path is relative to it, with the platform's separators; empty and
// "." segments are skipped, and a path with a ".." segment or a NUL byte is
// refused. Paths are resolved folder by folder from the held directory and
// never through a symbolic link: a folder on the way that is a link (or is
// swapped for one while the run goes on) makes the operation fail instead
// of leading anywhere else. Folders that the handle created or went through
// are remembered, so the entries of one folder cost no lookup of its
// ancestors. Single-threaded, like the engine that uses it.
class ITargetDirectory {
public:
    virtual ~ITargetDirectory() = default;

    // Creates every missing folder of `relative`, the last one with the
    // permission bits `lastMode` (the others with default permissions; the
    // process's file creation mask applies to both). True when all of them
    // are directories afterwards; false when one is something else (a file,
    // a link) or cannot be created.
    virtual bool CreateFolders(const std::string& relative, std::uint32_t lastMode) = 0;

    // Whether this handle created the folder at `relative` (in any call).
    [[nodiscard]] virtual bool WasCreatedHere(const std::string& relative) const = 0;

    // What is at `relative` itself (a link is reported as such); None also
    // when a folder on the way cannot be resolved.
    virtual EPathKind GetPathKind(const std::string& relative) = 0;

    // Creates a new regular file at `relative`, whose folder must exist.
    // nullptr when anything already exists there or it cannot be created.
    virtual std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) = 0;

    // Puts a new file with `bytes` in place of whatever file or link is at
    // `relative`: written beside it under a temporary name, then renamed
    // over it, so the old file's data (maybe shared through a hard link) is
    // never touched. False, with nothing changed, on any failure.
    virtual bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) = 0;

    // Deletes the file or link at `relative` (never a directory).
    virtual bool RemoveFile(const std::string& relative) = 0;

    // Creates a symbolic link at `relative` holding `target` as it is.
    // False when something exists there or the link cannot be created.
    virtual bool CreateSymbolicLink(const std::string& target, const std::string& relative) = 0;

    // Sets the permission bits (rwx only) of the directory at `relative`,
    // never of what a link there points to. False when it is not a
    // directory or its mode cannot be changed.
    virtual bool SetDirectoryMode(const std::string& relative, std::uint32_t mode) = 0;
};
