/*
 * Checks a ZIP payload the way the stub will read it, and refuses the first problem it finds. The
 * stub's reader opens the bytes. Each entry in turn is checked by the entry rules, then has its
 * link target or (with `checkData`) its data read. Only then is its landing path registered in
 * CLandingPaths. That map holds the first entry for each normalized path (folded for Windows if
 * asked), and every parent path counts as a folder. Every failure becomes a CPackError naming
 * `source`, and the result is the saturated sum of uncompressed sizes, clamped to the signed
 * 64-bit range.
 */
#include "PayloadCheck.h"

#include <cstdio>
#include <limits>
#include <unordered_map>

#include "EntryRules.h"
#include "PackErrors.h"
#include "QuotedName.h"
#include "SaturatingSum.h"
#include "WindowsNameFolding.h"
#include "ZipReader.h"

namespace {

// Where an entry lands below the target folder, one segment after the
// other: "./a//b/" and "a/b" land on the same path.
std::string LandingPath(const std::string& name) {
    std::string path;
    std::size_t start = 0;
    // `<=` lets the text after the last slash be processed as a segment. Example: "./a//b/" yields
    // segments ".", "a", "", "b", "" and gives "a/b"; the loop stops once `start` reaches size +
    // 1.
    while (start <= name.size()) {
        // find returns npos past the last slash; min turns that into the end of the name.
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view segment = std::string_view(name).substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            if (!path.empty()) {
                path += '/';
            }
            path += segment;
        }
        start = end + 1;
    }
    return path;
}

// Which entry makes each path, and whether as a folder; a folder that only
// lies on the way of another entry counts as one too. For Windows, paths
// that differ only in what Windows does not tell apart are one path.
class CLandingPaths {
public:
    CLandingPaths(const std::string& source, ETargetNames names) : m_strSource(source), m_names(names) {}

    void Add(const std::string& name, bool folder) {
        const std::string path = LandingPath(name);
        if (path.empty()) {
            return;  // the target folder itself
        }
        // Each prefix before a slash is claimed as a folder, so "a/b/c" claims "a" and "a/b" as
        // folders and then "a/b/c" as given.
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            Claim(path.substr(0, slash), name, true);
        }
        Claim(path, name, folder);
    }

private:
    struct CUse {
        std::string m_strName;
        std::string m_strPath;
        bool m_bFolder;
    };

    void Claim(const std::string& path, const std::string& name, bool folder) {
        // The key is folded only for Windows, but the unfolded path is stored, so a key match with
        // a different stored path can only be a Windows-only clash.
        const std::string key = m_names == ETargetNames::Windows ? FoldForWindows(path) : path;
        const auto [use, added] = m_uses.try_emplace(key, CUse{name, path, folder});
        if (added) {
            return;
        }
        if (use->second.m_strPath != path) {
            throw CPackError("'" + m_strSource + "': the entries " + QuotedName(use->second.m_strName) + " and " +
                             QuotedName(name) + " extract to '" + use->second.m_strPath + "' and '" + path +
                             "', one path on Windows, which ignores case; one would replace the other or merge "
                             "with it");
        }
        // Two folder claims on one path (an explicit folder entry and an implied parent) are fine;
        // a file meeting anything else is refused, whichever came first.
        if (folder && use->second.m_bFolder) {
            return;
        }
        throw CPackError("'" + m_strSource + "': the entries " + QuotedName(use->second.m_strName) + " and " +
                         QuotedName(name) + " both extract to '" + path +
                         "'; the installer would replace one with the other or fail");
    }

    std::string m_strSource;
    ETargetNames m_names;
    std::unordered_map<std::string, CUse> m_uses;
};

}  // namespace

std::int64_t CheckPayload(std::span<const std::uint8_t> payload, const std::string& source, bool checkData,
                          ETargetNames names) {
    CZipReader reader;
    try {
        reader.Open(payload);
    } catch (const CZipException& error) {
        throw CPackError("'" + source + "' is not a ZIP file that the stub can read: " + error.what());
    }
    CLandingPaths paths(source, names);
    std::uint64_t total = 0;
    CZipEntryInfo info;
    // The loop also ends as soon as GetEntryInfo returns false.
    for (std::uint64_t i = 0; i < reader.GetCount() && reader.GetEntryInfo(i, info); ++i) {
        // Captures `info` by reference, so every message names the entry being checked; the lambda
        // always throws.
        const auto refuse = [&](const std::string& reason) {
            throw CPackError("'" + source + "': the entry " + QuotedName(info.m_strName) + " " + reason);
        };
        EEntryFault fault = CheckEntry(info, names);
        if (fault != EEntryFault::None) {
            refuse(DescribeEntryFault(fault));
        }
        try {
            if (info.m_bSymlink) {
                fault = CheckLinkTarget(LandingPath(info.m_strName), reader.ReadSymlinkTarget(i));
                if (fault != EEntryFault::None) {
                    refuse(DescribeEntryFault(fault));
                }
            } else if (checkData) {
                reader.Extract(i, [](std::span<const std::uint8_t>) {});
            }
        } catch (const CZipException& error) {
            refuse(std::string("cannot be read as the installer reads it: ") + error.what());
        }
        // Paths are registered only after the entry passed its own checks, so a clash message
        // never names a refused entry.
        paths.Add(info.m_strName, info.m_bDirectory);
        total = AddSaturating(total, info.m_nUncompressedSize);
    }
    // The sum is unsigned and saturated; values above the int64 maximum are clamped rather than
    // cast into negatives.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::int64_t>::max()));
}
