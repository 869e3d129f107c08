#include "Win32Api.h"

#include <optional>

#include "FileSystem.h"
#include "SystemServices.h"
#include "WideText.h"

namespace {

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000LL;

// The attributes at the path itself (a link is not followed);
// INVALID_FILE_ATTRIBUTES when nothing is there or the name is unusable.
DWORD AttributesOf(const std::string& path) {
    const std::optional<std::wstring> wide = WidenUtf8(path);
    return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

LARGE_INTEGER FileTimeOfUnixSeconds(std::int64_t seconds) {
    LARGE_INTEGER time{};
    time.QuadPart = seconds * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
    return time;
}

class CWin32WritableFile : public IWritableFile {
public:
    explicit CWin32WritableFile(HANDLE handle) : m_hFile(handle) {}
    ~CWin32WritableFile() override {
        if (m_hFile != INVALID_HANDLE_VALUE) {
            CloseHandle(m_hFile);
        }
    }
    CWin32WritableFile(const CWin32WritableFile&) = delete;
    CWin32WritableFile& operator=(const CWin32WritableFile&) = delete;

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!WriteFile(m_hFile, bytes.data(), chunk, &written, nullptr) || written == 0) {
                return false;
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    // A file without any write permission becomes read-only; the last-write
    // time is the entry's, creation and last access are now.
    bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        FILE_BASIC_INFO info{};
        info.CreationTime.LowPart = now.dwLowDateTime;
        info.CreationTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
        info.LastAccessTime = info.CreationTime;
        info.LastWriteTime = FileTimeOfUnixSeconds(lastWriteTime);
        info.ChangeTime.QuadPart = 0;  // 0: left as the system keeps it
        info.FileAttributes = (mode & 0222u) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
        return SetFileInformationByHandle(m_hFile, FileBasicInfo, &info, sizeof info) != 0;
    }

    bool Close() override {
        HANDLE handle = m_hFile;
        m_hFile = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE m_hFile;
};

class CWin32FileSystem : public IFileSystem {
public:
    bool CreateDirectory(const std::string& path) override {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
    }

    bool PathExists(const std::string& path) const override {
        return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
    }

    bool IsDirectory(const std::string& path) const override {
        const DWORD attributes = AttributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        ULARGE_INTEGER available{};
        if (!wide || !GetDiskFreeSpaceExW(wide->c_str(), &available, nullptr, nullptr)) {
            return false;
        }
        bytesAvailable = available.QuadPart;
        return true;
    }

    // Junctions and symbolic links are both reparse points: the engine must
    // not write through either.
    EPathKind GetPathKind(const std::string& path) const override {
        const DWORD attributes = AttributesOf(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return EPathKind::None;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return EPathKind::SymbolicLink;
        }
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EPathKind::Directory : EPathKind::File;
    }

    // Opened without following a reparse point and checked before it is
    // truncated, so neither a link nor a device name ("CON", "COM1") planted
    // at the path is ever written.
    std::unique_ptr<IWritableFile> CreateFileForWriting(const std::string& path) override {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        if (!wide) {
            return nullptr;
        }
        HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        auto file = std::make_unique<CWin32WritableFile>(handle);
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
            !SetEndOfFile(handle)) {
            return nullptr;
        }
        return file;
    }

    // A read-only or hidden file loses those two attributes first, as
    // DeleteFile refuses a read-only file. A directory is never removed.
    bool RemoveFile(const std::string& path) override {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        if (!wide) {
            return false;
        }
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return false;
        }
        constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
        if ((attributes & kBlocking) != 0) {
            SetFileAttributesW(wide->c_str(), attributes & ~kBlocking);
        }
        return DeleteFileW(wide->c_str()) != 0;
    }

    // Creating a symbolic link needs a privilege that an installer started by
    // a user does not have; link entries are refused on Windows.
    bool CreateSymbolicLink(const std::string& /*target*/, const std::string& /*path*/) override { return false; }
};
}  // namespace

IFileSystem& SystemFileSystem() {
    static CWin32FileSystem fileSystem;
    return fileSystem;
}
