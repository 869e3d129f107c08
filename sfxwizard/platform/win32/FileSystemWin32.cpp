/*
 * Serves the program's file-system queries on Windows from one constant-initialized object.
 * Creating a directory and asking for free space go through ExtendedPath, and a path it cannot
 * convert fails the call. Existence and directory checks read the path's attributes, and target
 * directories are opened by OpenWin32TargetDirectory.
 */
#include "Win32Api.h"

#include <optional>

#include "FileSystem.h"
#include "SystemServices.h"
#include "TargetDirectoryWin32.h"

namespace {

class CWin32FileSystem : public IFileSystem {
public:
    bool CreateDirectory(const std::string& path) override {
        const std::optional<std::wstring> extended = ExtendedPath(path);
        return extended && CreateDirectoryW(extended->c_str(), nullptr) != 0;
    }

    bool PathExists(const std::string& path) const override {
        return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
    }

    bool IsDirectory(const std::string& path) const override {
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        std::optional<std::wstring> extended = ExtendedPath(path);
        ULARGE_INTEGER available{};
        // The backslash is appended only when it is missing, so a path that already ends in one is
        // left alone.
        if (extended && extended->back() != L'\\') {
            *extended += L'\\';  // a share's folder must end in one
        }
        if (!extended || !GetDiskFreeSpaceExW(extended->c_str(), &available, nullptr, nullptr)) {
            return false;
        }
        // These are the bytes free to the calling user, which can be fewer than the volume's total
        // free bytes when quotas apply.
        bytesAvailable = available.QuadPart;
        return true;
    }

    std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) override {
        return OpenWin32TargetDirectory(path);
    }
};

// Made before the program starts, with no code run: no first call has to be
// made safe against others.
constinit CWin32FileSystem s_fileSystem;
}  // namespace

IFileSystem& SystemFileSystem() {
    return s_fileSystem;
}
