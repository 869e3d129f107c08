/*
 * Implements IFileSystem with direct mkdir, stat and statvfs calls, and hands target directories
 * to OpenPosixTargetDirectory. SystemFileSystem returns one static instance.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "FileSystem.h"
#include "SystemServices.h"
#include "TargetDirectoryPosix.h"

namespace {

class CPosixFileSystem : public IFileSystem {
public:
    bool CreateDirectory(const std::string& path) override { return mkdir(path.c_str(), 0777) == 0; }

    bool PathExists(const std::string& path) const override {
        struct stat status {};
        // stat follows symbolic links, so a dangling link counts as absent.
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
        // f_bavail counts the blocks open to unprivileged users in units of f_frsize; 1000 blocks
        // of 4096 bytes give 4,096,000.
        bytesAvailable = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
        return true;
    }

    std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) override {
        return OpenPosixTargetDirectory(path);
    }
};
}  // namespace

IFileSystem& SystemFileSystem() {
    static CPosixFileSystem fileSystem;
    return fileSystem;
}
