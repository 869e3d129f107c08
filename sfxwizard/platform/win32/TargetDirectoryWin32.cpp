#include "TargetDirectoryWin32.h"

#include <optional>
#include <vector>

#include "StringHashSet.h"
#include "SystemErrorText.h"
#include "WideText.h"

namespace {

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000LL;

LARGE_INTEGER FileTimeOfUnixSeconds(std::int64_t seconds) {
    LARGE_INTEGER time{};
    time.QuadPart = seconds * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
    return time;
}

std::optional<CFileIdentity> IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    CFileIdentity identity;
    identity.m_nVolume = information.dwVolumeSerialNumber;
    identity.m_nFile = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return identity;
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
                m_nLastError = GetLastError();
                return false;
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    [[nodiscard]] std::string FailureReason() const override { return SystemErrorText(m_nLastError); }

    [[nodiscard]] std::optional<CFileIdentity> GetIdentity() const override { return IdentityOfHandle(m_hFile); }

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
        if (!CloseHandle(handle)) {
            m_nLastError = GetLastError();
            return false;
        }
        return true;
    }

private:
    HANDLE m_hFile;
    DWORD m_nLastError = ERROR_SUCCESS;
};

constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

bool IsPlainDirectory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Opens a new file (never an existing one: no link, device or other file
// is ever written through), refusing anything that is not a disk file.
std::unique_ptr<CWin32WritableFile> CreateNewFile(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto file = std::make_unique<CWin32WritableFile>(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return nullptr;
    }
    return file;
}

class CWin32TargetDirectory : public ITargetDirectory {
public:
    explicit CWin32TargetDirectory(std::string root) : m_strRoot(std::move(root)) {}

    // Folders have no permission bits here: they inherit the access rules of
    // the folder that holds them.
    bool CreateFolders(const std::string& relative) override {
        std::vector<std::string> segments;
        if (!Split(relative, segments)) {
            return false;
        }
        std::string path = m_strRoot;
        std::string key;
        for (const std::string& segment : segments) {
            path += '\\' + segment;
            key += (key.empty() ? "" : "\\") + segment;
            const std::optional<std::wstring> wide = WidenUtf8(path);
            if (!wide) {
                return false;
            }
            if (CreateDirectoryW(wide->c_str(), nullptr)) {
                m_created.Insert(key);
            } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
                return false;
            }
            if (!IsPlainDirectory(GetFileAttributesW(wide->c_str()))) {
                return false;
            }
        }
        return true;
    }

    [[nodiscard]] bool WasCreatedHere(const std::string& relative) const override {
        std::vector<std::string> segments;
        if (!Split(relative, segments)) {
            return false;
        }
        std::string key;
        for (const std::string& segment : segments) {
            key += (key.empty() ? "" : "\\") + segment;
        }
        return m_created.Contains(key);
    }

    EPathKind GetPathKind(const std::string& relative) override {
        std::optional<std::wstring> path = Resolve(relative, false);
        if (!path) {
            return EPathKind::None;
        }
        const DWORD attributes = GetFileAttributesW(path->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return EPathKind::None;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return EPathKind::SymbolicLink;
        }
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EPathKind::Directory : EPathKind::File;
    }

    // The file itself, or the folder or link (a reparse point is not
    // followed), opened for no access at all.
    std::optional<CFileIdentity> GetIdentity(const std::string& relative) override {
        const std::optional<std::wstring> path = Resolve(relative, false);
        if (!path) {
            return std::nullopt;
        }
        HANDLE handle = CreateFileW(path->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        const std::optional<CFileIdentity> identity = IdentityOfHandle(handle);
        CloseHandle(handle);
        return identity;
    }

    [[nodiscard]] std::uint32_t CreationMask() const override { return 0; }

    std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) override {
        const std::optional<std::wstring> path = Resolve(relative, true);
        return path ? CreateNewFile(*path) : nullptr;
    }

    bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) override {
        const std::optional<std::wstring> path = Resolve(relative, true);
        if (!path) {
            return false;
        }
        // The process number in ASCII digits (std::to_wstring would bring in a wide printf).
        const std::string processId = std::to_string(GetCurrentProcessId());
        std::wstring temporary = *path + L".sfx-";
        temporary.append(processId.begin(), processId.end());
        temporary += L".tmp";
        std::unique_ptr<CWin32WritableFile> file = CreateNewFile(temporary);
        if (!file) {
            return false;
        }
        const bool written = file->Write(bytes);
        const bool closed = file->Close();
        const DWORD old = GetFileAttributesW(path->c_str());
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 && (old & kBlockingAttributes) != 0) {
            SetFileAttributesW(path->c_str(), old & ~kBlockingAttributes);
        }
        if (written && closed && MoveFileExW(temporary.c_str(), path->c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        DeleteFileW(temporary.c_str());
        return false;
    }

    // A read-only or hidden file loses those two attributes first, as
    // DeleteFile refuses a read-only file. A directory is never removed.
    bool RemoveFile(const std::string& relative) override {
        const std::optional<std::wstring> path = Resolve(relative, true);
        if (!path) {
            return false;
        }
        const DWORD attributes = GetFileAttributesW(path->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return false;
        }
        if ((attributes & kBlockingAttributes) != 0) {
            SetFileAttributesW(path->c_str(), attributes & ~kBlockingAttributes);
        }
        return DeleteFileW(path->c_str()) != 0;
    }

    // Creating a symbolic link needs a privilege that an installer started by
    // a user does not have; link entries are refused on Windows.
    bool CreateSymbolicLink(const std::string& /*target*/, const std::string& /*relative*/) override { return false; }

    // Folders have no permission bits on Windows: a plain directory is all
    // that is asked for.
    bool SetDirectoryMode(const std::string& relative, std::uint32_t /*mode*/) override {
        const std::optional<std::wstring> path = Resolve(relative, false);
        return path && IsPlainDirectory(GetFileAttributesW(path->c_str()));
    }

private:
    // The segments of a relative path; false for ".." or a NUL byte.
    static bool Split(const std::string& relative, std::vector<std::string>& segments) {
        if (relative.find('\0') != std::string::npos) {
            return false;
        }
        std::size_t start = 0;
        while (start <= relative.size()) {
            std::size_t end = relative.find_first_of("\\/", start);
            if (end == std::string::npos) {
                end = relative.size();
            }
            std::string segment = relative.substr(start, end - start);
            if (segment == "..") {
                return false;
            }
            if (!segment.empty() && segment != ".") {
                segments.push_back(std::move(segment));
            }
            start = end + 1;
        }
        return true;
    }

    // The full path of `relative`; nullopt when a folder on the way is not a
    // plain directory (missing, a file, a link or junction), or, with
    // `needsName`, when there is no last segment.
    std::optional<std::wstring> Resolve(const std::string& relative, bool needsName) const {
        std::vector<std::string> segments;
        if (!Split(relative, segments) || (needsName && segments.empty())) {
            return std::nullopt;
        }
        std::string path = m_strRoot;
        for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
            path += '\\' + segments[i];
            if (!IsPlainDirectory(AttributesOf(path))) {
                return std::nullopt;
            }
        }
        if (!segments.empty()) {
            path += '\\' + segments.back();
        }
        return WidenUtf8(path);
    }

    std::string m_strRoot;
    CStringHashSet m_created;
};

}  // namespace

DWORD AttributesOf(const std::string& path) {
    const std::optional<std::wstring> wide = WidenUtf8(path);
    return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<ITargetDirectory> OpenWin32TargetDirectory(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return nullptr;
    }
    std::string root = path;
    while (!root.empty() && root.back() == '\\') {
        root.pop_back();  // "C:\\" becomes "C:", and joins to "C:\\name"
    }
    return std::make_unique<CWin32TargetDirectory>(std::move(root));
}
