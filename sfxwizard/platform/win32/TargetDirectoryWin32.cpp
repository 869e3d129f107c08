#include "TargetDirectoryWin32.h"

#include <winternl.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "StringHashSet.h"
#include "SystemErrorText.h"
#include "WideText.h"
#include "WindowsNames.h"

// Not declared by the system's user-mode headers; documented with the
// driver kit (ntifs.h), exported by ntdll.dll.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                               PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                               ULONG Length, FILE_INFORMATION_CLASS FileInformationClass,
                                               BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                               BOOLEAN RestartScan);

namespace {

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
constexpr std::int64_t kFileTimeTicksPerSecond = 10000000LL;

// Classes of the native file information calls (ntifs.h).
constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kFileIdBothDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(37);

// A folder is opened to walk through it and to list it (the check below);
// shared for reading and writing, never for deletion, so that nobody can
// rename or remove it while it is held.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Every open names one segment relative to its folder's handle and takes
// the object found there itself: a link or a junction is opened, not
// followed.
constexpr ULONG kOpenOptions = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

// Folders kept open; a deep or scattered tree walks again from a nearer one.
constexpr std::size_t kMaxOpenFolders = 128;

LARGE_INTEGER FileTimeOfUnixSeconds(std::int64_t seconds) {
    LARGE_INTEGER time{};
    time.QuadPart = seconds * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
    return time;
}

// The volume and file number of what `handle` holds.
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

class CHandle {
public:
    explicit CHandle(HANDLE handle = nullptr) : m_hObject(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~CHandle() { Close(); }
    CHandle(CHandle&& other) noexcept : m_hObject(other.Release()) {}
    CHandle& operator=(CHandle&& other) noexcept {
        if (this != &other) {
            Close();
            m_hObject = other.Release();
        }
        return *this;
    }

    [[nodiscard]] HANDLE Get() const { return m_hObject; }
    explicit operator bool() const { return m_hObject != nullptr; }
    // Hands the handle over to a new owner.
    HANDLE Release() {
        HANDLE handle = m_hObject;
        m_hObject = nullptr;
        return handle;
    }
    // Closes now; false when the data could not be written after all.
    bool Close() {
        HANDLE handle = m_hObject;
        m_hObject = nullptr;
        return handle == nullptr || CloseHandle(handle) != 0;
    }

private:
    HANDLE m_hObject;
};

// Opens `name` (one segment) relative to the folder `folder`; a null handle
// when the system refuses, with the system's error code as the last error.
CHandle OpenRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG sharing, ULONG disposition,
                     ULONG options, ULONG_PTR* outcome = nullptr) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // As the Win32 calls do: names are found without regard to case.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result = NtCreateFile(&handle, access, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
                                         disposition, options | kOpenOptions, nullptr, 0);
    if (result != 0) {
        SetLastError(RtlNtStatusToDosError(result));
        return CHandle();
    }
    if (outcome != nullptr) {
        *outcome = status.Information;
    }
    return CHandle(handle);
}

bool IsKind(DWORD attributes, bool directory) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == directory;
}

// The entry `name` as the folder lists it, on a handle of its own (a
// handle keeps the first name it was asked for).
bool ListedEntry(HANDLE folder, std::wstring_view name, FILE_ID_BOTH_DIR_INFO& entry) {
    const CHandle listing(ReOpenFile(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    // The entry and its name, which is at most 255 units.
    alignas(FILE_ID_BOTH_DIR_INFO) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + 512];
    UNICODE_STRING mask;
    mask.Buffer = const_cast<wchar_t*>(name.data());
    mask.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    mask.MaximumLength = mask.Length;
    IO_STATUS_BLOCK status{};
    if (!listing || NtQueryDirectoryFile(listing.Get(), nullptr, nullptr, nullptr, &status, buffer, sizeof buffer,
                                         kFileIdBothDirectoryInformation, TRUE, &mask, TRUE) != 0) {
        return false;
    }
    std::memcpy(&entry, buffer, sizeof entry);
    return true;
}

// Whether `handle`, just opened as `name` in `folder`, is a plain file or
// directory (as asked) that is still the one of that name in the folder.
// The handle's own attributes show a link or junction that the open took
// as itself; the folder's listing also shows a link that the file system
// follows on opening (as Wine does with the links of the system below it),
// and the file number there must be the handle's, or the name was swapped
// between the open and the look.
bool IsHeldInPlace(HANDLE folder, std::wstring_view name, HANDLE handle, bool directory) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0 || !IsKind(info.dwFileAttributes, directory)) {
        return false;
    }
    FILE_ID_BOTH_DIR_INFO entry;
    if (!ListedEntry(folder, name, entry) || !IsKind(entry.FileAttributes, directory)) {
        return false;
    }
    // File systems without file numbers (FAT, exFAT) list 0; those whose
    // numbers need 128 bits list all ones. Neither knows links to follow.
    const auto listed = static_cast<std::uint64_t>(entry.FileId.QuadPart);
    const std::uint64_t held = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return listed == 0 || listed == ~std::uint64_t{0} || listed == held;
}

class CWin32WritableFile : public IWritableFile {
public:
    explicit CWin32WritableFile(HANDLE handle) : m_hFile(handle) {}
    CWin32WritableFile(const CWin32WritableFile&) = delete;
    CWin32WritableFile& operator=(const CWin32WritableFile&) = delete;

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!WriteFile(m_hFile.Get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
                m_nLastError = GetLastError();
                return false;
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    [[nodiscard]] std::string FailureReason() const override { return SystemErrorText(m_nLastError); }

    [[nodiscard]] std::optional<CFileIdentity> GetIdentity() const override { return IdentityOfHandle(m_hFile.Get()); }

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
        return SetFileInformationByHandle(m_hFile.Get(), FileBasicInfo, &info, sizeof info) != 0;
    }

    bool Close() override {
        if (!m_hFile.Close()) {
            m_nLastError = GetLastError();
            return false;
        }
        return true;
    }

    [[nodiscard]] HANDLE Get() const { return m_hFile.Get(); }

private:
    CHandle m_hFile;
    DWORD m_nLastError = ERROR_SUCCESS;
};

// Creates `name` new in `folder`: never an existing file, so no link or
// other file is ever written through; and a name below a folder's handle
// is found in that folder's file system only, never among the devices
// ("CON" is refused before, see CSplitPath). With DELETE access, so that it
// can be renamed.
std::unique_ptr<CWin32WritableFile> CreateNewFile(HANDLE folder, std::wstring_view name) {
    CHandle handle = OpenRelative(folder, name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE, FILE_SHARE_READ,
                                  FILE_CREATE, FILE_NON_DIRECTORY_FILE);
    return handle ? std::make_unique<CWin32WritableFile>(handle.Release()) : nullptr;
}

// Opens the file or link `name` itself (never a directory) to change its
// attributes, with `access` besides.
CHandle OpenExistingFile(HANDLE folder, std::wstring_view name, ACCESS_MASK access) {
    return OpenRelative(folder, name, access | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                        FILE_OPEN, FILE_NON_DIRECTORY_FILE);
}

// Takes the read-only and hidden attributes off the file, as deleting or
// replacing a read-only file fails.
void ClearBlockingAttributes(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) != 0 && (info.dwFileAttributes & kBlockingAttributes) != 0) {
        FILE_BASIC_INFO basic{};  // times of 0 are left as they are
        basic.FileAttributes = info.dwFileAttributes & ~kBlockingAttributes;
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
}

// ".sfx-PROCESS-NUMBER.tmp" in `name`, the numbers in hexadecimal.
constexpr std::size_t kTemporaryNameLength = 26;
void WriteTemporaryName(wchar_t (&name)[kTemporaryNameLength], DWORD process, unsigned number) {
    std::memcpy(name, L".sfx-00000000-00000000.tmp", sizeof name);
    for (int digit = 0; digit < 8; ++digit) {
        name[12 - digit] = L"0123456789abcdef"[(process >> (4 * digit)) & 0xFu];
        name[21 - digit] = L"0123456789abcdef"[(number >> (4 * digit)) & 0xFu];
    }
}

bool DeleteByHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A path cut into its segments (UTF-16), with the text of every leading
// part ("a", "a\\b", ...) as the key under which that folder is kept.
class CSplitPath {
public:
    // False for a ".." segment, a NUL byte, text that is not UTF-8, and a
    // segment that Windows cannot hold as written: the native calls would
    // take "a:b" as a file stream and make "CON" or "x." files that the
    // rest of the system cannot open.
    bool Split(std::string_view relative) {
        std::size_t start = 0;
        while (start <= relative.size()) {
            std::size_t end = start;
            while (end < relative.size() && relative[end] != '\\' && relative[end] != '/') {
                ++end;
            }
            const std::string_view segment = relative.substr(start, end - start);
            if (segment == ".." || CheckWindowsNameSegment(segment) != EWindowsNameFault::None) {
                return false;
            }
            if (!segment.empty() && segment != ".") {
                const std::optional<std::wstring> wide = WidenUtf8(segment);
                if (!wide) {
                    return false;
                }
                if (!m_strKey.empty()) {
                    m_strKey += '\\';
                }
                m_strKey += segment;
                m_keyEnds.push_back(m_strKey.size());
                m_strWide += *wide;
                m_wideEnds.push_back(m_strWide.size());
            }
            start = end + 1;
        }
        return true;
    }

    [[nodiscard]] std::size_t Count() const { return m_keyEnds.size(); }
    [[nodiscard]] std::wstring_view Segment(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : m_wideEnds[i - 1];
        return {m_strWide.data() + start, m_wideEnds[i] - start};
    }
    [[nodiscard]] std::wstring_view Last() const { return Segment(Count() - 1); }
    // The key of the first `count` segments ("" for none).
    [[nodiscard]] std::string Key(std::size_t count) const {
        return count == 0 ? std::string() : m_strKey.substr(0, m_keyEnds[count - 1]);
    }

private:
    std::string m_strKey;
    std::vector<std::size_t> m_keyEnds;
    std::wstring m_strWide;
    std::vector<std::size_t> m_wideEnds;
};

class CWin32TargetDirectory : public ITargetDirectory {
public:
    explicit CWin32TargetDirectory(HANDLE root) : m_root(root) {}

    // Folders have no permission bits here: they inherit the access rules of
    // the folder that holds them.
    bool CreateFolders(const std::string& relative) override {
        StartCreation();
        CSplitPath path;
        return path.Split(relative) && (Resolve(path, path.Count(), true) != nullptr || NoteFailure());
    }

    [[nodiscard]] bool WasCreatedHere(const std::string& relative) const override {
        CSplitPath path;
        return path.Split(relative) && m_created.Contains(path.Key(path.Count()));
    }

    // As the folder lists the name: a link or junction is reported as such,
    // also one that the file system would follow on opening.
    EPathKind GetPathKind(const std::string& relative) override {
        CSplitPath path;
        if (!path.Split(relative)) {
            return EPathKind::None;
        }
        if (path.Count() == 0) {
            return EPathKind::Directory;
        }
        const HANDLE parent = Resolve(path, path.Count() - 1, false);
        FILE_ID_BOTH_DIR_INFO entry;
        if (parent == nullptr || !ListedEntry(parent, path.Last(), entry)) {
            return EPathKind::None;
        }
        if ((entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return EPathKind::SymbolicLink;
        }
        return (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EPathKind::Directory : EPathKind::File;
    }

    // The file itself, or the folder or link (a reparse point is opened as
    // itself), opened for no access at all relative to its folder.
    std::optional<CFileIdentity> GetIdentity(const std::string& relative) override {
        CSplitPath path;
        if (!path.Split(relative)) {
            return std::nullopt;
        }
        if (path.Count() == 0) {
            return IdentityOfHandle(m_root.Get());
        }
        const HANDLE folder = Resolve(path, path.Count() - 1, false);
        const CHandle handle =
            folder != nullptr ? OpenRelative(folder, path.Last(), SYNCHRONIZE, kShareAll, FILE_OPEN, 0) : CHandle();
        return handle ? IdentityOfHandle(handle.Get()) : std::nullopt;
    }

    [[nodiscard]] std::uint32_t CreationMask() const override { return 0; }

    std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) override {
        StartCreation();
        CSplitPath path;
        const HANDLE parent = ResolveParent(relative, path);
        std::unique_ptr<CWin32WritableFile> file = parent != nullptr ? CreateNewFile(parent, path.Last()) : nullptr;
        if (!file) {
            NoteFailure();
        }
        return file;
    }

    // The new file is written under a temporary name beside the old one and
    // renamed over it through its own handle.
    bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) override {
        StartCreation();
        CSplitPath path;
        const HANDLE folder = ResolveParent(relative, path);
        if (folder == nullptr) {
            return NoteFailure();
        }
        std::unique_ptr<CWin32WritableFile> file;
        for (int attempt = 0; attempt < 100 && !file; ++attempt) {
            wchar_t temporary[kTemporaryNameLength];
            WriteTemporaryName(temporary, GetCurrentProcessId(), m_nTemporary++);
            file = CreateNewFile(folder, std::wstring_view(temporary, kTemporaryNameLength));
        }
        if (!file) {
            return NoteFailure();
        }
        bool replaced = file->Write(bytes);
        if (!replaced) {
            m_strFailure = file->FailureReason();
        }
        if (replaced) {
            if (const CHandle old = OpenExistingFile(folder, path.Last(), 0)) {
                ClearBlockingAttributes(old.Get());
            }
            // A part holds at most kMaxWindowsSegment units (CSplitPath).
            const std::wstring_view name = path.Last();
            alignas(FILE_RENAME_INFO) unsigned char
                buffer[sizeof(FILE_RENAME_INFO) + kMaxWindowsSegment * sizeof(wchar_t)];
            auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
            rename->ReplaceIfExists = TRUE;
            rename->RootDirectory = folder;
            rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
            std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
            IO_STATUS_BLOCK status{};
            const NTSTATUS result = NtSetInformationFile(file->Get(), &status, rename, sizeof buffer, kFileRenameInformation);
            replaced = result == 0;
            if (!replaced) {
                m_strFailure = SystemErrorText(RtlNtStatusToDosError(result));
            }
        }
        if (!replaced) {
            DeleteByHandle(file->Get());
        }
        if (!file->Close()) {
            if (replaced) {
                m_strFailure = file->FailureReason();
            }
            return false;
        }
        return replaced;
    }

    // A read-only or hidden file loses those two attributes first, as a
    // read-only file cannot be deleted. A directory is never removed.
    bool RemoveFile(const std::string& relative) override {
        CSplitPath path;
        const HANDLE folder = ResolveParent(relative, path);
        if (folder == nullptr) {
            return false;
        }
        const CHandle file = OpenExistingFile(folder, path.Last(), DELETE);
        if (!file) {
            return false;
        }
        ClearBlockingAttributes(file.Get());
        return DeleteByHandle(file.Get());
    }

    // Creating a symbolic link needs a privilege that an installer started by
    // a user does not have; link entries are refused on Windows.
    bool CreateSymbolicLink(const std::string& /*target*/, const std::string& /*relative*/) override {
        StartCreation();
        return false;
    }

    // Folders have no permission bits on Windows: a plain directory below
    // the target is all that is asked for.
    bool SetDirectoryMode(const std::string& relative, std::uint32_t /*mode*/) override {
        CSplitPath path;
        return path.Split(relative) && Resolve(path, path.Count(), false) != nullptr;
    }

    [[nodiscard]] std::string FailureReason() const override { return m_strFailure; }

private:
    // Before a creation: no reason yet, and none from the system until a
    // call of this one fails.
    void StartCreation() {
        m_strFailure.clear();
        SetLastError(ERROR_SUCCESS);
    }

    // Notes the system's last error as the reason of the failure, which it
    // returns; none when the path was refused by the checks here.
    bool NoteFailure() {
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS) {
            m_strFailure = SystemErrorText(error);
        }
        return false;
    }

    // A folder kept open, under the key of its path.
    struct CFolder {
        std::string m_strKey;
        CHandle m_handle;
    };

    // The folder of the first `count` segments, walked from the nearest
    // kept one, each level opened relative to the one above it; missing
    // levels are created when `create` is set. nullptr when a level is not
    // a plain directory (a file, a link or junction), cannot be created, or
    // is swapped while it is opened. The handle stays valid until the next
    // call.
    //
    // Every kept folder's parent is kept too (folders are added below kept
    // ones and let go all at once), so that no folder on the way to a kept
    // one can be renamed away.
    HANDLE Resolve(const CSplitPath& path, std::size_t count, bool create) {
        if (m_folders.size() >= kMaxOpenFolders) {
            m_folders.clear();
        }
        std::size_t known = count;
        HANDLE folder = nullptr;
        while (known > 0 && (folder = Find(path.Key(known))) == nullptr) {
            --known;
        }
        if (folder == nullptr) {
            folder = m_root.Get();
        }
        for (std::size_t level = known; level < count; ++level) {
            const std::wstring_view name = path.Segment(level);
            ULONG_PTR outcome = 0;
            CHandle child = OpenRelative(folder, name, kFolderAccess, kFolderSharing, create ? FILE_OPEN_IF : FILE_OPEN,
                                         FILE_DIRECTORY_FILE, &outcome);
            if (!child) {
                return nullptr;
            }
            if (!IsHeldInPlace(folder, name, child.Get(), true)) {
                SetLastError(ERROR_SUCCESS);  // refused here, not by the system
                return nullptr;
            }
            if (create && outcome == FILE_CREATED) {
                m_created.Insert(path.Key(level + 1));
            }
            folder = child.Get();
            m_folders.push_back({path.Key(level + 1), std::move(child)});
        }
        return folder;
    }

    // The kept folder of that key, the latest first (the folder of the last
    // entry is the likeliest); nullptr when none is kept.
    HANDLE Find(const std::string& key) const {
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
            if (folder->m_strKey == key) {
                return folder->m_handle.Get();
            }
        }
        return nullptr;
    }

    // The folder that holds the last segment of `relative`, which must have
    // one; `path` receives the segments.
    HANDLE ResolveParent(const std::string& relative, CSplitPath& path) {
        if (!path.Split(relative) || path.Count() == 0) {
            return nullptr;
        }
        return Resolve(path, path.Count() - 1, false);
    }

    CHandle m_root;
    std::vector<CFolder> m_folders;
    CStringHashSet m_created;
    unsigned m_nTemporary = 0;
    std::string m_strFailure;
};

}  // namespace

std::optional<std::wstring> ExtendedPath(const std::string& path) {
    std::optional<std::wstring> wide = WidenUtf8(path);
    if (!wide || wide->empty() || std::wcsncmp(wide->c_str(), L"\\\\?\\", 4) == 0) {
        return wide;
    }
    // The full path as the classic calls read it: "/" made "\", "." and ".."
    // resolved, a relative path joined to the current directory. "X:" alone
    // is the drive's root here, not its current directory.
    if (wide->size() == 2 && (*wide)[1] == L':') {
        *wide += L'\\';
    }
    const DWORD length = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    // The full path after room for the prefix.
    constexpr std::size_t kRoom = 8;
    std::wstring buffer(kRoom + length, L'\0');
    wchar_t* const full = buffer.data() + kRoom;
    if (length == 0 || GetFullPathNameW(wide->c_str(), length, full, nullptr) + 1 != length) {
        return std::nullopt;
    }
    wchar_t* const end = full + length - 1;
    const bool network = full[0] == L'\\' && full[1] == L'\\';
    // "\\?\" in front of "C:\...", "\\?\UNC" in place of the first
    // backslash of "\\server\share".
    const std::wstring_view prefix = network ? L"\\\\?\\UNC" : L"\\\\?\\";
    wchar_t* const start = full + (network ? 1 : 0) - prefix.size();
    std::memcpy(start, prefix.data(), prefix.size() * sizeof(wchar_t));
    return std::wstring(start, end);
}

DWORD AttributesOf(const std::string& path) {
    const std::optional<std::wstring> extended = ExtendedPath(path);
    return extended ? GetFileAttributesW(extended->c_str()) : INVALID_FILE_ATTRIBUTES;
}

std::unique_ptr<ITargetDirectory> OpenWin32TargetDirectory(const std::string& path) {
    // The target itself may be reached through a link (the user chose it);
    // everything below it is not.
    const std::optional<std::wstring> extended = ExtendedPath(path);
    if (!extended) {
        return nullptr;
    }
    CHandle root(CreateFileW(extended->c_str(), kFolderAccess, kFolderSharing, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!root || GetFileInformationByHandle(root.Get(), &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return nullptr;
    }
    return std::make_unique<CWin32TargetDirectory>(root.Release());
}
