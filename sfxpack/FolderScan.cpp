/*
 * Walks a folder tree depth first and builds the archive's entry list, refusing anything the
 * extracting stub could not recreate. ScanFolder records the identities of excluded files and of
 * the root. CFolderScanner::Scan then lists each folder in sorted order, checks each name and
 * hands the entry to Add, which counts it and recurses into subfolders. Links are settled in
 * TakeLink before Add, so a followed link is added as whatever it points to. The ancestor stack,
 * pushed on entering a folder and popped on leaving, stops a followed link from looping.
 */
#include "FolderScan.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>
#include <string_view>
#include <utility>

#include "ExtractionPaths.h"
#include "EntryRules.h"
#include "PackErrors.h"
#include "WindowsNameFolding.h"

namespace {

// Accepts only well-formed UTF-8: lead bytes 0xC0, 0xC1 and 0xF5 upward are refused, each sequence
// must be complete with 10xxxxxx continuations, and the decoded value must be in its shortest
// form, at most 0x10FFFF and not a surrogate.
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
        // Indexed by sequence length, the smallest value that needs that many bytes: E0 80 80
        // decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives the surrogate
        // 0xD800; F4 90 80 80 gives 0x110000, past the limit.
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
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call and checked after the loop.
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
    // Sorting makes the order independent of the order in which the file system returns names.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadLinkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            throw CPackError(SystemErrorText("cannot read the link '" + path + "'", errno));
        }
        // readlink adds no NUL and does not report truncation, so a result that fills the buffer
        // may be cut short: a 4096-byte target returns 4096, and the read is retried with 8192
        // bytes.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A file's identity: the same file under any name.
using FileIdentity = std::pair<dev_t, ino_t>;

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

class CFolderScanner {
public:
    CFolderScanner(const std::vector<FileIdentity>& excluded, bool dereference, ETargetNames names)
        : m_excluded(excluded), m_bDereference(dereference), m_names(names) {}

    void Scan(const std::string& path, const std::string& prefix, CFolderScan& scan) {
        // The names of this folder as Windows finds them, and whose they are.
        std::unordered_map<std::string, std::string> folded;
        for (const std::string& name : ListFolder(path)) {
            CFolderEntry entry;
            entry.m_strPath = path + "/" + name;
            entry.m_strName = prefix + name;
            // lstat examines a link itself rather than its target, so links reach TakeLink below.
            if (lstat(entry.m_strPath.c_str(), &entry.m_stat) != 0) {
                throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
            }
            // Exclusion comes before the name checks, so an excluded file lying in the folder
            // never aborts the scan because of its name.
            if (std::find(m_excluded.begin(), m_excluded.end(), IdentityOf(entry.m_stat)) != m_excluded.end()) {
                continue;
            }
            if (!IsValidUtf8(name)) {
                throw CPackError("the name of '" + entry.m_strPath + "' is not valid UTF-8");
            }
            const EEntryFault fault = CheckEntryName(entry.m_strName, S_ISDIR(entry.m_stat.st_mode), m_names);
            if (fault != EEntryFault::None) {
                throw CPackError("the name of '" + entry.m_strPath + "' " + DescribeEntryFault(fault));
            }
            if (m_names == ETargetNames::Windows) {
                // The map is local to this call, so only names within one folder can clash; the
                // first path is kept for the message.
                const auto [other, added] = folded.try_emplace(FoldForWindows(name), entry.m_strPath);
                if (!added) {
                    throw CPackError("'" + other->second + "' and '" + entry.m_strPath +
                                     "' are one name on Windows, which ignores case; the second would replace the "
                                     "first or merge with it");
                }
            }
            if (S_ISLNK(entry.m_stat.st_mode)) {
                TakeLink(entry);
            }
            Add(std::move(entry), scan);
        }
    }

    void EnterFolder(const struct stat& info) { m_ancestors.push_back(IdentityOf(info)); }

private:
    // A link the stub will create stays a link; one it would refuse is
    // followed with --dereference and refused without.
    void TakeLink(CFolderEntry& entry) {
        std::string target = ReadLinkTarget(entry.m_strPath);
        // A contained target keeps the lstat result, so Add sees a link and stores the target
        // text.
        if (IsContainedLinkTarget(entry.m_strName, target)) {
            entry.m_strLinkTarget = std::move(target);
            return;
        }
        const bool absolute = !target.empty() && (target.front() == '/' || target.front() == '\\');
        const std::string reason = target.empty()       ? "is empty"
                                   : absolute           ? "is absolute"
                                                        : "leads out of the folder";
        if (!m_bDereference) {
            throw CPackError("the symbolic link '" + entry.m_strPath + "' points to '" + target + "', which " + reason +
                             "; the stub refuses to create such a link (use --dereference to store what it points "
                             "to instead)");
        }
        // stat follows the link, so m_stat now describes the target and Add files it as a file or
        // folder; m_bFollowed lets OpenListedFile open it without O_NOFOLLOW, and m_strLinkTarget
        // stays empty.
        if (stat(entry.m_strPath.c_str(), &entry.m_stat) != 0) {
            throw CPackError(SystemErrorText("cannot follow the symbolic link '" + entry.m_strPath + "' to '" + target + "'",
                                             errno));
        }
        entry.m_bFollowed = true;
    }

    void Add(CFolderEntry entry, CFolderScan& scan) {
        const mode_t type = entry.m_stat.st_mode & S_IFMT;
        if (type == S_IFDIR) {
            // A folder whose identity is already on the ancestor stack would make the scan recurse
            // without end.
            if (std::find(m_ancestors.begin(), m_ancestors.end(), IdentityOf(entry.m_stat)) != m_ancestors.end()) {
                throw CPackError("the symbolic link '" + entry.m_strPath +
                                 "' leads back into a folder that contains it; following it would never end");
            }
            entry.m_strName += '/';
            // Copied before entry is moved into the scan; the folder goes in before Scan lists its
            // contents, which puts it ahead of them.
            const std::string childPrefix = entry.m_strName;
            const std::string childPath = entry.m_strPath;
            m_ancestors.push_back(IdentityOf(entry.m_stat));
            scan.m_entries.push_back(std::move(entry));
            ++scan.m_nFolders;
            Scan(childPath, childPrefix, scan);
            // Popping keeps the stack to the current chain, so one folder reached by links on
            // separate branches is not a loop and is stored twice.
            m_ancestors.pop_back();
        } else if (type == S_IFLNK) {
            // A link counts the length of its target text, which is the data its archive entry
            // holds.
            scan.m_nTotalBytes = SaturatingAdd(scan.m_nTotalBytes, entry.m_strLinkTarget.size());
            ++scan.m_nLinks;
            scan.m_entries.push_back(std::move(entry));
        } else if (type == S_IFREG) {
            scan.m_nTotalBytes = SaturatingAdd(scan.m_nTotalBytes, static_cast<std::uint64_t>(entry.m_stat.st_size));
            ++scan.m_nFiles;
            scan.m_entries.push_back(std::move(entry));
        } else {
            throw CPackError("'" + entry.m_strPath + "' is not a file, a folder or a symbolic link");
        }
    }

    const std::vector<FileIdentity>& m_excluded;
    bool m_bDereference;
    ETargetNames m_names;
    std::vector<FileIdentity> m_ancestors;  // the folders being listed, for links that lead back
};

}  // namespace

CFolderScan ScanFolder(const std::string& folder, const std::vector<std::string>& excluded, bool dereference,
                       ETargetNames names) {
    std::vector<FileIdentity> excludedFiles;
    for (const std::string& path : excluded) {
        struct stat info {};
        // lstat identifies the path itself, so an excluded link does not exclude its target; a
        // path that does not exist is skipped.
        if (lstat(path.c_str(), &info) == 0) {
            excludedFiles.push_back(IdentityOf(info));
        }
    }
    struct stat root {};
    // stat follows a root given as a link; its identity becomes the first ancestor, so a link back
    // to the root is caught.
    if (stat(folder.c_str(), &root) != 0) {
        throw CPackError(SystemErrorText("cannot read the folder '" + folder + "'", errno));
    }
    CFolderScanner scanner(excludedFiles, dereference, names);
    scanner.EnterFolder(root);
    CFolderScan scan;
    scanner.Scan(folder, "", scan);
    return scan;
}
