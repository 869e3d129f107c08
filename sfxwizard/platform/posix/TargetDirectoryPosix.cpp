#include "TargetDirectoryPosix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr mode_t kPermissionBits = 0777;

// Folders are walked with O_PATH descriptors: they need no read permission
// on the folder, only the right to pass through it, as a path lookup does.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_EXCL: a new file is created, never an existing one (a link, a FIFO, a
// hard link to a file elsewhere) opened. Read and write: a shared mapping
// that writes needs both.
constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// One mapping of a file's content is at most this large: beyond it a file
// is written piece by piece, which needs no address space.
constexpr std::uint64_t kMaxMappedSize = std::uint64_t{2} << 30;
// The pages of a mapped output file are set up ahead of the decoder in steps
// of this size.
constexpr std::size_t kPopulateStep = std::size_t{64} << 20;

// Enough for the folders that an archive in directory order is working in;
// a deep or scattered tree just walks again from a nearer folder.
constexpr std::size_t kMaxOpenFolders = 128;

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

using CFolder = std::shared_ptr<const CDescriptor>;

class CPosixWritableFile : public IWritableFile {
public:
    explicit CPosixWritableFile(int descriptor) : m_descriptor(descriptor) {}
    ~CPosixWritableFile() override { Unmap(); }
    CPosixWritableFile(const CPosixWritableFile&) = delete;
    CPosixWritableFile& operator=(const CPosixWritableFile&) = delete;

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_descriptor.Get(), bytes.data(), bytes.size());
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

    std::span<std::uint8_t> MapForWriting(std::uint64_t size) override {
        if (size == 0 || size > kMaxMappedSize || !m_mapping.empty()) {
            return {};
        }
        // A shared mapping faults (SIGBUS) when the file shrinks under it:
        // only a file that no one else may write to is mapped, and only when
        // its blocks are allocated (fallocate, never emulated by writing),
        // so that a full disk is found now.
        // (A file that the process's creation mask leaves writable by its
        // group may already be open elsewhere; it is written, not mapped.)
        struct stat status {};
        if (::fstat(m_descriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0 ||
            (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return {};
        }
        void* address = MAP_FAILED;
        if (::fallocate(m_descriptor.Get(), 0, 0, static_cast<off_t>(size)) == 0) {
            address = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                             m_descriptor.Get(), 0);
        }
        if (address == MAP_FAILED) {
            // Back to an empty file for Write (a failed fallocate may have
            // reserved part of the space).
            static_cast<void>(::ftruncate(m_descriptor.Get(), 0));
            return {};
        }
        m_mapping = std::span(static_cast<std::uint8_t*>(address), static_cast<std::size_t>(size));
        StartPopulating(m_mapping.data(), m_mapping.size());
        return m_mapping;
    }

    bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
        // The mode may let others write (and shrink) the file: no mapping past here.
        Unmap();
        const bool modeSet = ::fchmod(m_descriptor.Get(), static_cast<mode_t>(mode) & kPermissionBits) == 0;
        const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(lastWriteTime), 0}};
        const bool timeSet = ::futimens(m_descriptor.Get(), times) == 0;
        return modeSet && timeSet;
    }

    bool Close() override {
        Unmap();
        return m_descriptor.Close();
    }

private:
    // Sets up the pages of the fresh mapping as written to, on a thread of
    // its own, a step ahead of the decoder that fills them. Otherwise the
    // first store to each page traps into the file system to mark it dirty,
    // which (on a virtual machine above all) can cost as much as decoding;
    // MAP_POPULATE does not help there, since it maps the pages of a shared
    // mapping read-only. Huge pages, where the page cache has them, cut the
    // number of pages 512-fold. Everything here is a hint: without the
    // thread, or on a kernel older than 5.14, the decoder's stores fault the
    // pages in one at a time.
    void StartPopulating(std::uint8_t* address, std::size_t size) {
#ifdef MADV_HUGEPAGE
        static_cast<void>(::madvise(address, size, MADV_HUGEPAGE));
#endif
#ifdef MADV_POPULATE_WRITE
        try {
            m_bStopPopulating.store(false, std::memory_order_relaxed);
            m_populator = std::thread([this, address, size] {
                for (std::size_t offset = 0;
                     offset < size && !m_bStopPopulating.load(std::memory_order_relaxed);
                     offset += kPopulateStep) {
                    if (::madvise(address + offset, std::min(kPopulateStep, size - offset), MADV_POPULATE_WRITE) != 0) {
                        return;
                    }
                }
            });
        } catch (const std::system_error&) {
        }
#else
        static_cast<void>(address);
        static_cast<void>(size);
#endif
    }

    void Unmap() {
        if (m_populator.joinable()) {
            // A mapping given up early (a damaged entry) needs no more pages.
            m_bStopPopulating.store(true, std::memory_order_relaxed);
            m_populator.join();
        }
        if (!m_mapping.empty()) {
            ::munmap(m_mapping.data(), m_mapping.size());
            m_mapping = {};
        }
    }

    CDescriptor m_descriptor;
    std::span<std::uint8_t> m_mapping;
    std::thread m_populator;
    std::atomic<bool> m_bStopPopulating{false};
};

// A path cut into its segments, with the text of every leading part
// ("a", "a/b", ...) as the key under which that folder is remembered.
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
    // The key of the first `count` segments ("" for none).
    [[nodiscard]] std::string Key(std::size_t count) const {
        return count == 0 ? std::string() : m_strKey.substr(0, m_keyLengths[count - 1]);
    }

private:
    std::vector<std::string_view> m_segments;
    std::vector<std::size_t> m_keyLengths;
    std::string m_strKey;
};

class CPosixTargetDirectory : public ITargetDirectory {
public:
    explicit CPosixTargetDirectory(int root) : m_root(std::make_shared<const CDescriptor>(root)) {}

    bool CreateFolders(const std::string& relative, std::uint32_t lastMode) override {
        CSplitPath path;
        return path.Split(relative) && Resolve(path, path.Count(), true, lastMode) != nullptr;
    }

    [[nodiscard]] bool WasCreatedHere(const std::string& relative) const override {
        CSplitPath path;
        return path.Split(relative) && m_created.count(path.Key(path.Count())) != 0;
    }

    EPathKind GetPathKind(const std::string& relative) override {
        CSplitPath path;
        if (!path.Split(relative)) {
            return EPathKind::None;
        }
        struct stat status {};
        if (path.Count() == 0) {
            return ::fstat(m_root->Get(), &status) == 0 ? EPathKind::Directory : EPathKind::None;
        }
        const CFolder parent = Resolve(path, path.Count() - 1, false, 0);
        if (!parent || ::fstatat(parent->Get(), path.Segment(path.Count() - 1).c_str(), &status,
                                 AT_SYMLINK_NOFOLLOW) != 0) {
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

    std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) override {
        std::string name;
        const CFolder parent = ResolveParent(relative, name);
        if (!parent) {
            return nullptr;
        }
        const int descriptor = ::openat(parent->Get(), name.c_str(), kNewFileFlags, 0666);
        if (descriptor < 0) {
            return nullptr;
        }
        return std::make_unique<CPosixWritableFile>(descriptor);
    }

    bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) override {
        std::string name;
        const CFolder parent = ResolveParent(relative, name);
        if (!parent) {
            return false;
        }
        std::string temporary;
        std::unique_ptr<CPosixWritableFile> file = CreateTemporaryFile(parent->Get(), temporary);
        if (!file) {
            return false;
        }
        const bool written = file->Write(bytes);
        if (file->Close() && written && ::renameat(parent->Get(), temporary.c_str(), parent->Get(), name.c_str()) == 0) {
            return true;
        }
        ::unlinkat(parent->Get(), temporary.c_str(), 0);
        return false;
    }

    bool RemoveFile(const std::string& relative) override {
        std::string name;
        const CFolder parent = ResolveParent(relative, name);
        return parent && ::unlinkat(parent->Get(), name.c_str(), 0) == 0;
    }

    bool CreateSymbolicLink(const std::string& target, const std::string& relative) override {
        std::string name;
        const CFolder parent = ResolveParent(relative, name);
        return parent && target.find('\0') == std::string::npos &&
               ::symlinkat(target.c_str(), parent->Get(), name.c_str()) == 0;
    }

    bool SetDirectoryMode(const std::string& relative, std::uint32_t mode) override {
        std::string name;
        const CFolder parent = ResolveParent(relative, name);
        if (!parent) {
            return false;
        }
        // fchmod needs a descriptor opened for reading; the folders of a run
        // keep the owner's rwx until their modes are set, deepest first.
        const CDescriptor folder(::openat(parent->Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return folder.IsOpen() && ::fchmod(folder.Get(), static_cast<mode_t>(mode) & kPermissionBits) == 0;
    }

private:
    // The folder of the first `count` segments, walked from the nearest
    // remembered one; missing levels are created when `create` is set, the
    // deepest of them with `lastMode`. nullptr when a level is not a
    // directory, is a link, or cannot be created.
    CFolder Resolve(const CSplitPath& path, std::size_t count, bool create, std::uint32_t lastMode) {
        std::size_t known = count;
        CFolder folder;
        for (; known > 0; --known) {
            const auto found = m_folders.find(path.Key(known));
            if (found != m_folders.end()) {
                folder = found->second;
                break;
            }
        }
        if (known == 0) {
            folder = m_root;
        }
        for (std::size_t level = known; level < count; ++level) {
            const std::string name = path.Segment(level);
            int descriptor = ::openat(folder->Get(), name.c_str(), kFolderFlags);
            if (descriptor < 0 && errno == ENOENT && create) {
                const mode_t mode = level + 1 == count ? static_cast<mode_t>(lastMode) & kPermissionBits : 0777;
                if (::mkdirat(folder->Get(), name.c_str(), mode) == 0) {
                    m_created.insert(path.Key(level + 1));
                } else if (errno != EEXIST) {
                    return nullptr;
                }
                // Opened like any other level: whatever is there now must
                // still be a directory and no link.
                descriptor = ::openat(folder->Get(), name.c_str(), kFolderFlags);
            }
            if (descriptor < 0) {
                return nullptr;
            }
            folder = std::make_shared<const CDescriptor>(descriptor);
            Remember(path.Key(level + 1), folder);
        }
        return folder;
    }

    // The folder that holds the last segment of `relative`, which must have
    // one; `name` receives that segment.
    CFolder ResolveParent(const std::string& relative, std::string& name) {
        CSplitPath path;
        if (!path.Split(relative) || path.Count() == 0) {
            return nullptr;
        }
        name = path.Segment(path.Count() - 1);
        return Resolve(path, path.Count() - 1, false, 0);
    }

    void Remember(std::string key, CFolder folder) {
        if (m_folders.size() >= kMaxOpenFolders) {
            m_folders.clear();  // a walk in progress keeps its own reference
        }
        m_folders.emplace(std::move(key), std::move(folder));
    }

    static std::unique_ptr<CPosixWritableFile> CreateTemporaryFile(int folder, std::string& name) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = ".sfx-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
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

    CFolder m_root;
    std::unordered_map<std::string, CFolder> m_folders;
    std::unordered_set<std::string> m_created;
};

}  // namespace

std::unique_ptr<ITargetDirectory> OpenPosixTargetDirectory(const std::string& path) {
    const int root = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return nullptr;
    }
    return std::make_unique<CPosixTargetDirectory>(root);
}
