#include "TargetDirectoryPosix.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "MappedFileFill.h"

namespace {

constexpr mode_t kPermissionBits = 0777;

// Folders are walked with O_PATH descriptors: they need no read permission
// on the folder, only the right to pass through it, as a path lookup does.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `name` inside `folder`, never through a link. A link there
// fails with ELOOP, as openat2 reports it, rather than the ENOTDIR that
// O_NOFOLLOW gives, which would also mean a file in the way.
int OpenFolderIn(int folder, const char* name) {
    const int descriptor = ::openat(folder, name, kFolderFlags);
    struct stat status {};
    if (descriptor < 0 && errno == ENOTDIR && ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        errno = ELOOP;
    }
    return descriptor;
}
// O_EXCL: a new file is created, never an existing one (a link, a FIFO, a
// hard link to a file elsewhere) opened. Read and write: a shared mapping
// that writes needs both (MappedFileFill.h).
constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

class CDescriptor {
public:
    explicit CDescriptor(int descriptor) : m_nDescriptor(descriptor) {}
    ~CDescriptor() {
        if (m_nDescriptor >= 0) {
            ::close(m_nDescriptor);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;

    [[nodiscard]] int Get() const { return m_nDescriptor; }
    [[nodiscard]] bool IsOpen() const { return m_nDescriptor >= 0; }
    // Closes now; false when the data could not be written after all.
    bool Close() {
        const int descriptor = std::exchange(m_nDescriptor, -1);
        // After close() fails the descriptor is gone all the same: no retry.
        return ::close(descriptor) == 0;
    }

private:
    int m_nDescriptor;
};

CFileIdentity IdentityOf(const struct stat& status) {
    CFileIdentity identity;
    identity.m_nVolume = static_cast<std::uint64_t>(status.st_dev);
    identity.m_nFile = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}

class CPosixWritableFile : public IWritableFile {
public:
    explicit CPosixWritableFile(int descriptor) : m_descriptor(descriptor) {}

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_descriptor.Get(), bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                m_nLastError = errno;
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    EFill FillInPlace(std::uint64_t size, const Filler& fill, const std::function<void()>& whileFilling) override {
        return FillMappedFile(m_descriptor.Get(), size, fill, whileFilling);
    }

    bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
        const bool modeSet = ::fchmod(m_descriptor.Get(), static_cast<mode_t>(mode) & kPermissionBits) == 0;
        const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(lastWriteTime), 0}};
        const bool timeSet = ::futimens(m_descriptor.Get(), times) == 0;
        return modeSet && timeSet;
    }

    bool Close() override {
        if (!m_descriptor.Close()) {
            m_nLastError = errno;
            return false;
        }
        return true;
    }

    [[nodiscard]] std::string FailureReason() const override {
        return m_nLastError == 0 ? std::string() : std::string(std::strerror(m_nLastError));
    }

    [[nodiscard]] std::optional<CFileIdentity> GetIdentity() const override {
        struct stat status {};
        if (::fstat(m_descriptor.Get(), &status) != 0) {
            return std::nullopt;
        }
        return IdentityOf(status);
    }

private:
    CDescriptor m_descriptor;
    int m_nLastError = 0;
};

// A path cut into its segments, with the text of every leading part
// ("a", "a/b", ...) as the path that reaches that folder.
class CSplitPath {
public:
    // False for a ".." segment or a NUL byte.
    bool Split(std::string_view relative) {
        if (relative.find('\0') != std::string_view::npos) {
            return false;
        }
        std::size_t start = 0;
        while (start <= relative.size()) {
            std::size_t end = relative.find('/', start);
            if (end == std::string_view::npos) {
                end = relative.size();
            }
            const std::string_view segment = relative.substr(start, end - start);
            if (segment == "..") {
                return false;
            }
            if (!segment.empty() && segment != ".") {
                if (!m_strKey.empty()) {
                    m_strKey += '/';
                }
                m_strKey += segment;
                m_segments.push_back(segment);
                m_keyLengths.push_back(m_strKey.size());
            }
            start = end + 1;
        }
        return true;
    }

    [[nodiscard]] std::size_t Count() const { return m_segments.size(); }
    [[nodiscard]] std::string Segment(std::size_t i) const { return std::string(m_segments[i]); }
    // The first `count` segments joined ("" for none).
    [[nodiscard]] std::string Key(std::size_t count) const {
        return count == 0 ? std::string() : m_strKey.substr(0, m_keyLengths[count - 1]);
    }

private:
    std::vector<std::string_view> m_segments;
    std::vector<std::size_t> m_keyLengths;
    std::string m_strKey;
};

// A folder descriptor that is either the held target directory (not ours to
// close) or one opened for a single operation.
class CFolder {
public:
    CFolder() = default;
    explicit CFolder(int borrowed) : m_nFolder(borrowed) {}
    void Own(int descriptor) {
        m_owned = std::make_unique<CDescriptor>(descriptor);
        m_nFolder = descriptor;
    }
    [[nodiscard]] bool IsOpen() const { return m_nFolder >= 0; }
    [[nodiscard]] int Get() const { return m_nFolder; }

private:
    std::unique_ptr<CDescriptor> m_owned;
    int m_nFolder = -1;
};

// The process's file creation mask, read without changing it where the
// kernel shows it (Linux 4.7 and later); elsewhere set and put back at
// once, through a mask no wider than the usual one.
mode_t ReadCreationMask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status != nullptr) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask) & kPermissionBits;
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & kPermissionBits;
}

// A name for a temporary file that another user cannot guess ahead of time.
std::string RandomTemporaryName() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // No entropy yet (early boot): the clock and the address space's
        // layout still differ from run to run; O_EXCL keeps the file new.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value ^= static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                 static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&now));
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name = ".sfx-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += kDigits[(value >> static_cast<unsigned>(shift)) & 0xF];
    }
    return name + ".tmp";
}

class CPosixTargetDirectory : public ITargetDirectory {
public:
    CPosixTargetDirectory(int root, EPathResolution resolution)
        : m_root(root), m_resolution(resolution), m_nCreationMask(ReadCreationMask()) {}

    bool CreateFolders(const std::string& relative) override {
        m_strFailure.clear();
        CSplitPath path;
        if (!path.Split(relative)) {
            return false;
        }
        const std::size_t count = path.Count();
        if (count == 0 || m_known.count(path.Key(count)) != 0) {
            return true;
        }
        // From the deepest folder on the way that this handle made or found,
        // looked up again from the target directory.
        std::size_t known = count - 1;
        while (known > 0 && m_known.count(path.Key(known)) == 0) {
            --known;
        }
        CFolder folder = OpenFolder(path, known);
        if (!folder.IsOpen()) {
            return Failed();
        }
        for (std::size_t level = known; level < count; ++level) {
            const std::string name = path.Segment(level);
            int descriptor = OpenFolderIn(folder.Get(), name.c_str());
            if (descriptor < 0 && errno == ENOENT) {
                if (::mkdirat(folder.Get(), name.c_str(), 0700) == 0) {
                    m_created.insert(path.Key(level + 1));
                } else if (errno != EEXIST) {
                    return Failed();
                }
                // Opened like any other level: whatever is there now must
                // still be a directory and no link.
                descriptor = OpenFolderIn(folder.Get(), name.c_str());
            }
            if (descriptor < 0) {
                return Failed();
            }
            folder.Own(descriptor);
            m_known.insert(path.Key(level + 1));
        }
        return true;
    }

    [[nodiscard]] bool WasCreatedHere(const std::string& relative) const override {
        CSplitPath path;
        return path.Split(relative) && m_created.count(path.Key(path.Count())) != 0;
    }

    EPathKind GetPathKind(const std::string& relative) override {
        struct stat status {};
        if (!StatBeneath(relative, status)) {
            return EPathKind::None;
        }
        if (S_ISREG(status.st_mode)) {
            return EPathKind::File;
        }
        if (S_ISDIR(status.st_mode)) {
            return EPathKind::Directory;
        }
        return S_ISLNK(status.st_mode) ? EPathKind::SymbolicLink : EPathKind::Other;
    }

    std::optional<CFileIdentity> GetIdentity(const std::string& relative) override {
        struct stat status {};
        if (!StatBeneath(relative, status)) {
            return std::nullopt;
        }
        return IdentityOf(status);
    }

    [[nodiscard]] std::uint32_t CreationMask() const override { return m_nCreationMask; }

    std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) override {
        m_strFailure.clear();
        CSplitPath path;
        if (!path.Split(relative) || path.Count() == 0) {
            return nullptr;
        }
        // Private to the owner while it is written: another user who opened
        // it now would keep reading it after its mode is narrowed.
        const int descriptor = OpenBeneath(path, path.Count(), kNewFileFlags, 0600);
        if (descriptor < 0) {
            Failed();
            return nullptr;
        }
        return std::make_unique<CPosixWritableFile>(descriptor);
    }

    bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) override {
        m_strFailure.clear();
        std::string name;
        // errno stays 0 when the path itself is refused.
        errno = 0;
        const CFolder parent = OpenParent(relative, name);
        if (!parent.IsOpen()) {
            return Failed();
        }
        std::string temporary;
        std::unique_ptr<CPosixWritableFile> file = CreateTemporaryFile(parent.Get(), temporary);
        if (!file) {
            return Failed();
        }
        const bool written = file->Write(bytes);
        const bool closed = written && file->Close();
        if (closed && ::renameat(parent.Get(), temporary.c_str(), parent.Get(), name.c_str()) == 0) {
            return true;
        }
        if (closed) {
            Failed();
        } else {
            m_strFailure = file->FailureReason();
        }
        ::unlinkat(parent.Get(), temporary.c_str(), 0);
        return false;
    }

    bool RemoveFile(const std::string& relative) override {
        std::string name;
        const CFolder parent = OpenParent(relative, name);
        return parent.IsOpen() && ::unlinkat(parent.Get(), name.c_str(), 0) == 0;
    }

    bool CreateSymbolicLink(const std::string& target, const std::string& relative) override {
        m_strFailure.clear();
        if (target.find('\0') != std::string::npos) {
            return false;
        }
        std::string name;
        errno = 0;
        const CFolder parent = OpenParent(relative, name);
        if (!parent.IsOpen() || ::symlinkat(target.c_str(), parent.Get(), name.c_str()) != 0) {
            return Failed();
        }
        return true;
    }

    bool SetDirectoryMode(const std::string& relative, std::uint32_t mode) override {
        CSplitPath path;
        if (!path.Split(relative) || path.Count() == 0) {
            return false;
        }
        // fchmod needs a descriptor opened for reading; the folders of a run
        // keep the owner's rwx until their modes are set, deepest first.
        const CDescriptor folder(OpenBeneath(path, path.Count(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        return folder.IsOpen() && ::fchmod(folder.Get(), static_cast<mode_t>(mode) & kPermissionBits) == 0;
    }

    [[nodiscard]] std::string FailureReason() const override { return m_strFailure; }

private:
    // Notes what errno says of the call that just failed as the reason of
    // the failure, which it returns. Nothing for 0, nor for the errors that
    // mean a link or a way out of the target on the path (ELOOP, EXDEV):
    // that is the path refused, not a fault of the system.
    bool Failed() {
        const int error = errno;
        if (error == 0 || error == ELOOP || error == EXDEV) {
            m_strFailure.clear();
        } else {
            m_strFailure = std::strerror(error);
        }
        return false;
    }

    // Opens what the first `count` segments of `path` name (the target
    // directory itself for none), resolved from the target directory at
    // this moment and through no symbolic link, with `flags` for the last
    // segment. -1 (errno set) when it is not there, a folder on the way is
    // a link or no folder, or it cannot be opened.
    int OpenBeneath(const CSplitPath& path, std::size_t count, int flags, mode_t mode) const {
        if (count == 0) {
            return ::openat(m_root.Get(), ".", flags, mode);
        }
        if (m_resolution == EPathResolution::InOneCall) {
            const std::string key = path.Key(count);
            open_how how{};
            how.flags = static_cast<unsigned>(flags);
            how.mode = (flags & O_CREAT) != 0 ? mode : 0;
            how.resolve = kBeneath;
            // The kernel asks for a retry when a rename elsewhere raced the lookup.
            for (int attempt = 0;; ++attempt) {
                const long descriptor = ::syscall(SYS_openat2, m_root.Get(), key.c_str(), &how, sizeof how);
                if (descriptor >= 0 || errno != EAGAIN || attempt == kMaxRetries) {
                    return static_cast<int>(descriptor);
                }
            }
        }
        CFolder folder(m_root.Get());
        for (std::size_t level = 0; level + 1 < count; ++level) {
            const int descriptor = OpenFolderIn(folder.Get(), path.Segment(level).c_str());
            if (descriptor < 0) {
                return -1;
            }
            folder.Own(descriptor);
        }
        return ::openat(folder.Get(), path.Segment(count - 1).c_str(), flags, mode);
    }

    // The folder of the first `count` (at least one) segments, as
    // OpenBeneath opens it; a link there fails with ELOOP, as one on the way
    // does, not the ENOTDIR that O_NOFOLLOW gives, which also means a file.
    int OpenFolderBeneath(const CSplitPath& path, std::size_t count) const {
        const int descriptor = OpenBeneath(path, count, kFolderFlags, 0);
        if (descriptor >= 0 || errno != ENOTDIR) {
            return descriptor;
        }
        const CDescriptor parent(OpenBeneath(path, count - 1, kFolderFlags, 0));
        struct stat status {};
        const bool link = parent.IsOpen() &&
                          ::fstatat(parent.Get(), path.Segment(count - 1).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode);
        errno = link ? ELOOP : ENOTDIR;
        return descriptor;
    }

    // The folder of the first `count` segments, looked up afresh.
    [[nodiscard]] CFolder OpenFolder(const CSplitPath& path, std::size_t count) const {
        if (count == 0) {
            return CFolder(m_root.Get());
        }
        CFolder folder;
        const int descriptor = OpenFolderBeneath(path, count);
        if (descriptor >= 0) {
            folder.Own(descriptor);
        }
        return folder;
    }

    // The folder that holds the last segment of `relative`, which must have
    // one; `name` receives that segment.
    CFolder OpenParent(const std::string& relative, std::string& name) const {
        CSplitPath path;
        if (!path.Split(relative) || path.Count() == 0) {
            return CFolder();
        }
        name = path.Segment(path.Count() - 1);
        return OpenFolder(path, path.Count() - 1);
    }

    // The status of what is at `relative` itself (a link's own).
    bool StatBeneath(const std::string& relative, struct stat& status) const {
        CSplitPath path;
        if (!path.Split(relative)) {
            return false;
        }
        const CDescriptor found(OpenBeneath(path, path.Count(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
        return found.IsOpen() && ::fstat(found.Get(), &status) == 0;
    }

    static std::unique_ptr<CPosixWritableFile> CreateTemporaryFile(int folder, std::string& name) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = RandomTemporaryName();
            const int descriptor = ::openat(folder, name.c_str(), kNewFileFlags, 0666);
            if (descriptor >= 0) {
                return std::make_unique<CPosixWritableFile>(descriptor);
            }
            if (errno != EEXIST) {
                return nullptr;
            }
        }
        return nullptr;
    }

    static constexpr std::uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    static constexpr int kMaxRetries = 16;

    CDescriptor m_root;
    EPathResolution m_resolution;
    mode_t m_nCreationMask;
    std::string m_strFailure;
    // Folders that CreateFolders made or found (by their joined segments),
    // and those that it made.
    std::unordered_set<std::string> m_known;
    std::unordered_set<std::string> m_created;
};

// Whether the kernel resolves a whole path beneath a folder in one call
// (openat2, Linux 5.6 and later, where no filter refuses it).
bool CanResolveInOneCall(int folder) {
    open_how how{};
    how.flags = static_cast<unsigned>(O_PATH | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, folder, ".", &how, sizeof how);
    if (descriptor < 0) {
        return false;
    }
    ::close(static_cast<int>(descriptor));
    return true;
}

}  // namespace

std::unique_ptr<ITargetDirectory> OpenPosixTargetDirectory(const std::string& path, EPathResolution resolution) {
    const int root = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return nullptr;
    }
    if (resolution == EPathResolution::InOneCall && !CanResolveInOneCall(root)) {
        resolution = EPathResolution::LevelByLevel;
    }
    return std::make_unique<CPosixTargetDirectory>(root, resolution);
}
