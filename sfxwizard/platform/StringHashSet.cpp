#include "StringHashSet.h"

#include <utility>

namespace {
// FNV-1a over the bytes, its high half folded into the low bits that pick
// the slot.
std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash ^ (hash >> 32);
}
}  // namespace

bool CStringHashSet::Insert(std::string_view text) {
    if (2 * (m_nCount + 1) > m_slots.size()) {
        Grow();
    }
    CSlot& slot = m_slots[Find(text)];
    if (slot.m_bUsed) {
        return false;
    }
    slot.m_strText.assign(text);
    slot.m_bUsed = true;
    ++m_nCount;
    return true;
}

bool CStringHashSet::Contains(std::string_view text) const {
    return !m_slots.empty() && m_slots[Find(text)].m_bUsed;
}

std::size_t CStringHashSet::Find(std::string_view text) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = static_cast<std::size_t>(HashOf(text)) & mask;
    // At most half of the slots are used, so a free one ends every probe.
    while (m_slots[i].m_bUsed && m_slots[i].m_strText != text) {
        i = (i + 1) & mask;
    }
    return i;
}

void CStringHashSet::Grow() {
    std::vector<CSlot> old(m_slots.empty() ? 16 : 2 * m_slots.size());
    old.swap(m_slots);
    for (CSlot& slot : old) {
        if (slot.m_bUsed) {
            m_slots[Find(slot.m_strText)] = std::move(slot);
        }
    }
}
