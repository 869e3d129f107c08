#include "FolderZipper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "EntryRules.h"
#include "PackErrors.h"

namespace {

// One thing to put into the archive.
struct CFolderEntry {
    std::string m_strPath;  // on disk
    std::string m_strName;  // in the archive, "/" separated, "/" at the end of a folder
    struct stat m_stat {};
};

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, codePoint = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            codePoint = codePoint << 6 | (next & 0x3Fu);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::vector<std::string> ListFolder(const std::string& path) {
    struct CCloseDirectory {
        void operator()(DIR* directory) const { closedir(directory); }
    };
    const std::unique_ptr<DIR, CCloseDirectory> directory(opendir(path.c_str()));
    if (!directory) {
        throw CPackError(SystemErrorText("cannot read the folder '" + path + "'", errno));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* item = readdir(directory.get())) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        throw CPackError(SystemErrorText("cannot read the folder '" + path + "'", errno));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file's identity: the same file under any name.
using FileIdentity = std::pair<dev_t, ino_t>;

void CollectEntries(const std::string& path, const std::string& prefix, const std::vector<FileIdentity>& excluded,
                    std::vector<CFolderEntry>& entries) {
    for (const std::string& name : ListFolder(path)) {
        CFolderEntry entry;
        entry.m_strPath = path + "/" + name;
        entry.m_strName = prefix + name;
        if (lstat(entry.m_strPath.c_str(), &entry.m_stat) != 0) {
            throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
        }
        if (std::find(excluded.begin(), excluded.end(), FileIdentity(entry.m_stat.st_dev, entry.m_stat.st_ino)) !=
            excluded.end()) {
            continue;
        }
        if (!IsValidUtf8(name)) {
            throw CPackError("the name of '" + entry.m_strPath + "' is not valid UTF-8");
        }
        const mode_t type = entry.m_stat.st_mode & S_IFMT;
        const EEntryFault fault = CheckEntryName(entry.m_strName, type == S_IFDIR);
        if (fault != EEntryFault::None) {
            throw CPackError("the name of '" + entry.m_strPath + "' " + DescribeEntryFault(fault));
        }
        if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK) {
            throw CPackError("'" + entry.m_strPath + "' is not a file, a folder or a symbolic link");
        }
        if (type == S_IFDIR) {
            entry.m_strName += '/';
            const std::string childPrefix = entry.m_strName;
            const std::string childPath = entry.m_strPath;
            entries.push_back(std::move(entry));
            CollectEntries(childPath, childPrefix, excluded, entries);
        } else {
            entries.push_back(std::move(entry));
        }
    }
}

std::string ReadLinkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            throw CPackError(SystemErrorText("cannot read the link '" + path + "'", errno));
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The extended-timestamp extra field (0x5455) with the modification time
// only, the same in the local and the central header. It keeps the exact
// second in UTC, where the DOS time holds local time in steps of two seconds.
// Its time is a signed 32-bit number; other times keep the DOS time alone.
void AddTimestampField(zip_t* archive, zip_uint64_t index, time_t mtime) {
    if (mtime < INT32_MIN || mtime > INT32_MAX) {
        return;
    }
    const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(mtime));
    const zip_uint8_t field[5] = {1, static_cast<zip_uint8_t>(value), static_cast<zip_uint8_t>(value >> 8),
                                  static_cast<zip_uint8_t>(value >> 16), static_cast<zip_uint8_t>(value >> 24)};
    if (zip_file_extra_field_set(archive, index, 0x5455, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                 ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0) {
        throw CPackError(std::string("cannot add a timestamp: ") + zip_strerror(archive));
    }
}

zip_int64_t AddSource(zip_t* archive, const CFolderEntry& entry, zip_source_t* source) {
    if (source == nullptr) {
        throw CPackError("cannot add '" + entry.m_strPath + "': " + zip_strerror(archive));
    }
    const zip_int64_t index = zip_file_add(archive, entry.m_strName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
    }
    return index;
}

void AddEntry(zip_t* archive, const CFolderEntry& entry) {
    const mode_t type = entry.m_stat.st_mode & S_IFMT;
    zip_int64_t index = -1;
    if (type == S_IFDIR) {
        index = zip_dir_add(archive, entry.m_strName.c_str(), ZIP_FL_ENC_UTF_8);
    } else if (type == S_IFLNK) {
        // libzip reads the data only when the archive is closed and then
        // frees this copy itself.
        const std::string target = ReadLinkTarget(entry.m_strPath);
        void* data = std::malloc(target.size() + 1);
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(data, target.data(), target.size());
        zip_source_t* source = zip_source_buffer(archive, data, target.size(), 1);
        if (source == nullptr) {
            std::free(data);
        }
        index = AddSource(archive, entry, source);
    } else {
        index = AddSource(archive, entry, zip_source_file(archive, entry.m_strPath.c_str(), 0, -1));
    }
    if (index < 0) {
        throw CPackError("cannot add '" + entry.m_strPath + "': " + zip_strerror(archive));
    }
    const auto entryIndex = static_cast<zip_uint64_t>(index);
    // The MS-DOS folder attribute as well, for readers that ignore Unix modes.
    const zip_uint32_t dosAttributes = type == S_IFDIR ? 0x10 : 0;
    const auto unixMode = static_cast<zip_uint32_t>(entry.m_stat.st_mode & (S_IFMT | 07777));
    const zip_int32_t method = type == S_IFREG ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (zip_file_set_external_attributes(archive, entryIndex, 0, ZIP_OPSYS_UNIX, unixMode << 16 | dosAttributes) != 0 ||
        zip_file_set_mtime(archive, entryIndex, entry.m_stat.st_mtime, 0) != 0 ||
        (type != S_IFDIR && zip_set_file_compression(archive, entryIndex, method, 0) != 0)) {
        throw CPackError("cannot add '" + entry.m_strPath + "': " + zip_strerror(archive));
    }
    AddTimestampField(archive, entryIndex, entry.m_stat.st_mtime);
}

// libzip writes no file for an archive without entries: write the lone
// end-of-central-directory record that makes an empty ZIP file.
void WriteEmptyZip(const std::string& zipPath) {
    const unsigned char endRecord[22] = {'P', 'K', 5, 6};
    const std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(zipPath.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(endRecord, 1, sizeof endRecord, file.get()) != sizeof endRecord ||
        std::fflush(file.get()) != 0) {
        throw CPackError(SystemErrorText("cannot write '" + zipPath + "'", errno));
    }
}

}  // namespace

void ZipFolder(const std::string& folder, const std::string& zipPath, const std::vector<std::string>& excluded) {
    std::vector<FileIdentity> excludedFiles;
    for (const std::string& path : excluded) {
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0) {
            excludedFiles.emplace_back(info.st_dev, info.st_ino);
        }
    }
    std::vector<CFolderEntry> entries;
    CollectEntries(folder, "", excludedFiles, entries);
    if (entries.empty()) {
        WriteEmptyZip(zipPath);
        return;
    }
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string text = zip_error_strerror(&details);
        zip_error_fini(&details);
        throw CPackError("cannot create '" + zipPath + "': " + text);
    }
    try {
        for (const CFolderEntry& entry : entries) {
            AddEntry(archive, entry);
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    if (zip_close(archive) != 0) {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw CPackError("cannot zip '" + folder + "': " + text);
    }
}
