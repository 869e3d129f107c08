/*
 * Records what one extraction run made, keyed by the identity the target gives each thing, in an
 * open-addressing table whose slots point into a growing list of makers (entry index or folder
 * path). Entries and folders first wait in pending lists; the first Find calls Identify, which
 * asks the target for their identities by path, and from then on AddEntry takes a file's identity
 * from its open handle at once. Find turns an identity back into a name and canonical path. Forget
 * only marks the maker gone, so no slot is ever emptied and probe chains stay whole.
 */
#include "RunCreations.h"

#include <utility>

#include "ExtractionPaths.h"

void CRunCreations::AddEntry(std::uint64_t index, const IWritableFile* file) {
    // With no handle (a link) or no identity from it, the entry waits in the pending list and is
    // identified by its path at the next lookup.
    if (m_bIdentifyAtOnce && file != nullptr) {
        if (const std::optional<CFileIdentity> identity = file->GetIdentity()) {
            Insert(*identity, CMaker{index, {}, false});
            return;
        }
    }
    m_pendingEntries.push_back(index);
}

void CRunCreations::AddFolder(const std::string& relative) { m_pendingFolders.push_back(relative); }

std::optional<CRunCreation> CRunCreations::Find(const CFileIdentity& identity, ITargetDirectory& target,
                                                const CZipReader& reader) {
    Identify(target, reader);
    const std::size_t slot = FindSlot(identity);
    // FindSlot gives m_slots.size() for an empty table; an unused slot ends the probe, so the
    // identity was never inserted.
    if (slot == m_slots.size() || !m_slots[slot].m_bUsed) {
        return std::nullopt;
    }
    const CMaker& maker = m_makers[m_slots[slot].m_nMaker];
    if (maker.m_bGone) {
        return std::nullopt;
    }
    CRunCreation creation;
    // A folder maker is told apart from an entry maker by its non-empty path.
    if (!maker.m_strFolder.empty()) {
        creation.m_strName = maker.m_strFolder;
        creation.m_strPath = CanonicalRelativePath(maker.m_strFolder);
        creation.m_bFolder = true;
        return creation;
    }
    CZipEntryInfo info;
    if (!reader.GetEntryInfo(maker.m_nEntry, info)) {
        return std::nullopt;
    }
    creation.m_strPath = CanonicalRelativePath(RelativeEntryPath(info.m_strName));
    creation.m_strName = std::move(info.m_strName);
    return creation;
}

void CRunCreations::Forget(const CFileIdentity& identity) {
    const std::size_t slot = FindSlot(identity);
    if (slot != m_slots.size() && m_slots[slot].m_bUsed) {
        m_makers[m_slots[slot].m_nMaker].m_bGone = true;
    }
}

// The things noted since the last lookup, looked at where they were made. A
// thing that is gone (removed by someone else) has nothing to be met by.
void CRunCreations::Identify(ITargetDirectory& target, const CZipReader& reader) {
    // From here on, AddEntry no longer defers files with a handle.
    m_bIdentifyAtOnce = true;
    for (const std::uint64_t index : m_pendingEntries) {
        CZipEntryInfo info;
        if (reader.GetEntryInfo(index, info)) {
            if (const std::optional<CFileIdentity> identity = target.GetIdentity(RelativeEntryPath(info.m_strName))) {
                Insert(*identity, CMaker{index, {}, false});
            }
        }
    }
    m_pendingEntries.clear();
    // The strings may be moved out because the list is cleared right after.
    for (std::string& folder : m_pendingFolders) {
        if (const std::optional<CFileIdentity> identity = target.GetIdentity(folder)) {
            Insert(*identity, CMaker{0, std::move(folder), false});
        }
    }
    m_pendingFolders.clear();
}

void CRunCreations::Insert(const CFileIdentity& identity, CMaker maker) {
    // Grows before the insertion would leave the table more than half full, doubling so the size
    // stays a power of two for FindSlot's mask: 32 used of 64 slots gives (33) * 2 = 66 > 64, so
    // 128 slots; the very first insert makes 64.
    if ((m_nUsed + 1) * 2 > m_slots.size()) {
        std::vector<CSlot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, CSlot{});
        m_nUsed = 0;
        for (const CSlot& slot : old) {
            if (slot.m_bUsed) {
                m_slots[FindSlot(slot.m_identity)] = slot;
                ++m_nUsed;
            }
        }
    }
    // A later thing with the same identity (an inode used again) takes the slot.
    CSlot& slot = m_slots[FindSlot(identity)];
    if (!slot.m_bUsed) {
        slot.m_bUsed = true;
        slot.m_identity = identity;
        ++m_nUsed;
    }
    // The earlier maker of a reused identity stays in m_makers but is no longer reachable.
    slot.m_nMaker = m_makers.size();
    m_makers.push_back(std::move(maker));
}

std::size_t CRunCreations::FindSlot(const CFileIdentity& identity) const {
    if (m_slots.empty()) {
        return 0;
    }
    // The mask stands for a modulo only because the size is a power of two; the probe always ends
    // because the table is never full.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = identity.Hash() & mask;
    while (m_slots[slot].m_bUsed && !(m_slots[slot].m_identity == identity)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}
