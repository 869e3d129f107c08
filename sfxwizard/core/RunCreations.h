#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TargetDirectory.h"
#include "ZipReader.h"

// Something that one extraction run made below the target directory.
struct CRunCreation {
    std::string m_strName;  // the entry's name, or the folder's path
    std::string m_strPath;  // relative to the target directory (CanonicalRelativePath)
    bool m_bFolder = false;
};

// The files, links and folders that one extraction run made, known by the
// identity that the platform gives them, so that an entry that reaches one
// of them under another name (a file system that ignores case takes
// "Readme.TXT" for "readme.txt") is told from a file that was there before
// the run.
//
// Noting costs nothing while the run meets nothing that exists: files and
// folders are noted by entry and path, and only the first lookup asks the
// target for their identities. From then on (the target holds things) a new
// file's identity is taken from its open handle at once.
class CRunCreations {
public:
    // A file or link that entry `index` made; `file` is the open file (null
    // for a link).
    void AddEntry(std::uint64_t index, const IWritableFile* file);

    // A folder that the run made at `relative`.
    void AddFolder(const std::string& relative);

    // What this run made that has `identity`, with the names of the entries
    // read from `reader`; nullopt for anything else.
    std::optional<CRunCreation> Find(const CFileIdentity& identity, ITargetDirectory& target,
                                     const CZipReader& reader);

    // The thing with `identity` is gone (removed to be replaced).
    void Forget(const CFileIdentity& identity);

private:
    // What made a thing: an entry's index, or a folder's path.
    struct CMaker {
        std::uint64_t m_nEntry = 0;
        std::string m_strFolder;  // empty for an entry
        bool m_bGone = false;
    };
    struct CSlot {
        CFileIdentity m_identity;
        std::size_t m_nMaker = 0;
        bool m_bUsed = false;
    };

    void Identify(ITargetDirectory& target, const CZipReader& reader);
    void Insert(const CFileIdentity& identity, CMaker maker);
    [[nodiscard]] std::size_t FindSlot(const CFileIdentity& identity) const;

    std::vector<std::uint64_t> m_pendingEntries;
    std::vector<std::string> m_pendingFolders;
    bool m_bIdentifyAtOnce = false;
    std::vector<CMaker> m_makers;
    // Open addressing, probed linearly, at most half full.
    std::vector<CSlot> m_slots;
    std::size_t m_nUsed = 0;
};
