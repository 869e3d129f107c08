#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "FileIdentity.h"

// What lies at a path, looked at without following a symbolic link there.
enum class EPathKind { None, File, Directory, SymbolicLink, Other };

// A file opened for writing by ITargetDirectory::CreateFile. Closed when
// destroyed if Close was not called.
class IWritableFile {
public:
    virtual ~IWritableFile() = default;

    // Writes all of the bytes. False on any failure (disk full, I/O error).
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // The system's words for why the last Write or Close failed ("No space
    // left on device"); empty when nothing failed.
    [[nodiscard]] virtual std::string FailureReason() const = 0;

    // The identity of the open file; nullopt when the system cannot tell.
    [[nodiscard]] virtual std::optional<CFileIdentity> GetIdentity() const = 0;

    // How FillInPlace ended.
    enum class EFill {
        Filled,     // the file holds the `size` bytes that `fill` wrote
        NotMapped,  // nothing was done: the caller writes with Write instead
        Lost,       // the file was shrunk beneath its memory while `fill` worked (by
                    // another program): `fill` was stopped there, the content is incomplete
    };
    // Writes straight into the file's memory; called with all of it.
    using Filler = std::function<void(std::span<std::uint8_t>)>;

    // Fills a file that nothing was written to yet with `size` bytes that
    // `fill` puts straight into the file's own memory (a shared mapping, so
    // a decoder needs no buffer and no write). The space is reserved on the
    // disk first, so that a full disk is NotMapped and never a fault while
    // the memory is filled; so is a file too large to map, or one that
    // others than its owner may open, or a system that cannot map. `fill` runs on a
    // thread of its own where the system gives one; meanwhile this thread
    // calls `whileFilling` every few milliseconds (kFillCheckInterval), so
    // that the user interface stays alive and can stop the work. What `fill`
    // throws comes out of FillInPlace; so does what `whileFilling` throws,
    // once `fill` has been stopped. `fill` can be stopped in the middle of
    // its work (when the memory goes from under it): it must hold nothing
    // that needs destroying while it reads or writes the memory, such as a
    // plain decoding or checksum loop.
    virtual EFill FillInPlace(std::uint64_t size, const Filler& fill, const std::function<void()>& whileFilling) {
        static_cast<void>(size);
        static_cast<void>(fill);
        static_cast<void>(whileFilling);
        return EFill::NotMapped;
    }
    static constexpr std::chrono::milliseconds kFillCheckInterval{20};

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
// refused. Every operation resolves its path afresh from the held directory
// and never through a symbolic link: a folder on the way that is a link (or
// is swapped for one, or moved out of the target, while the run goes on)
// makes the operation fail instead of leading anywhere else. CreateFolders
// remembers the folders that it created or found, so that the entries of
// one folder cost it no lookups. Single-threaded, like the engine that uses
// it.
class ITargetDirectory {
public:
    virtual ~ITargetDirectory() = default;

    // Creates every missing folder of `relative`, each open to its owner
    // alone (rwx for the owner where folders have permission bits) so that
    // no one else can enter it while the run writes into it: the caller
    // gives each its mode with SetDirectoryMode at the end. True when all of
    // them are directories afterwards; false when one is something else (a
    // file, a link) or cannot be created.
    virtual bool CreateFolders(const std::string& relative) = 0;

    // Whether this handle created the folder at `relative` (in any call).
    [[nodiscard]] virtual bool WasCreatedHere(const std::string& relative) const = 0;

    // What is at `relative` itself (a link is reported as such); None also
    // when a folder on the way cannot be resolved.
    virtual EPathKind GetPathKind(const std::string& relative) = 0;

    // The identity of what is at `relative` itself (a link's own, never its
    // target's); nullopt when nothing is there, a folder on the way cannot
    // be resolved, or the system cannot tell.
    virtual std::optional<CFileIdentity> GetIdentity(const std::string& relative) = 0;

    // The permission bits that the process's file creation mask takes away
    // from new files and folders (0 where there are no such bits): what
    // SetDirectoryMode is given for a folder whose mode the archive leaves
    // to the system.
    [[nodiscard]] virtual std::uint32_t CreationMask() const = 0;

    // Creates a new regular file at `relative`, whose folder must exist,
    // readable and writable by its owner alone until SetAttributes gives it
    // its mode. nullptr when anything already exists there or it cannot be
    // created.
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

    // The system's words for why the last CreateFolders, CreateFile,
    // ReplaceFile or CreateSymbolicLink failed ("No space left on device",
    // "File exists"); empty when it succeeded or the path itself was refused.
    [[nodiscard]] virtual std::string FailureReason() const = 0;
};
