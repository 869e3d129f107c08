#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "FileSystem.h"
#include "SystemServices.h"

namespace {

constexpr mode_t kPermissionBits = 0777;

class CPosixWritableFile : public IWritableFile {
public:
    explicit CPosixWritableFile(int descriptor) : m_nDescriptor(descriptor) {}
    ~CPosixWritableFile() override {
        if (m_nDescriptor >= 0) {
            ::close(m_nDescriptor);
        }
    }
    CPosixWritableFile(const CPosixWritableFile&) = delete;
    CPosixWritableFile& operator=(const CPosixWritableFile&) = delete;

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_nDescriptor, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
        const bool modeSet = ::fchmod(m_nDescriptor, static_cast<mode_t>(mode) & kPermissionBits) == 0;
        const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(lastWriteTime), 0}};
        const bool timeSet = ::futimens(m_nDescriptor, times) == 0;
        return modeSet && timeSet;
    }

    bool Close() override {
        const int descriptor = m_nDescriptor;
        m_nDescriptor = -1;
        // After close() fails the descriptor is gone all the same: no retry.
        return ::close(descriptor) == 0;
    }

private:
    int m_nDescriptor;
};

class CPosixFileSystem : public IFileSystem {
public:
    bool CreateDirectory(const std::string& path) override { return mkdir(path.c_str(), 0777) == 0; }

    bool PathExists(const std::string& path) const override {
        struct stat status {};
        return stat(path.c_str(), &status) == 0;
    }

    bool IsDirectory(const std::string& path) const override {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        struct statvfs volume {};
        if (statvfs(path.c_str(), &volume) != 0) {
            return false;
        }
        bytesAvailable = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
        return true;
    }

    EPathKind GetPathKind(const std::string& path) const override {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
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

    std::unique_ptr<IWritableFile> CreateFileForWriting(const std::string& path) override {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            return nullptr;
        }
        // Something else may sit at the path (a FIFO: O_NONBLOCK keeps the
        // open from waiting for a reader); only a regular file is written.
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return nullptr;
        }
        return std::make_unique<CPosixWritableFile>(descriptor);
    }

    bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

    bool CreateSymbolicLink(const std::string& target, const std::string& path) override {
        return ::symlink(target.c_str(), path.c_str()) == 0;
    }
};
}  // namespace

IFileSystem& SystemFileSystem() {
    static CPosixFileSystem fileSystem;
    return fileSystem;
}
