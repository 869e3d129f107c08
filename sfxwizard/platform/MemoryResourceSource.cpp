/*
 * Keeps named resource blocks as byte copies in a map. Set replaces any block of the same name,
 * Remove ignores an unknown name, and Find returns an empty span for one.
 */
#include "ResourceSource.h"

void CMemoryResourceSource::Set(std::string_view name, std::span<const std::uint8_t> bytes) {
    m_blocks[std::string(name)].assign(bytes.begin(), bytes.end());
}

void CMemoryResourceSource::Set(std::string_view name, std::string_view text) {
    m_blocks[std::string(name)].assign(text.begin(), text.end());
}

void CMemoryResourceSource::Remove(std::string_view name) {
    const auto it = m_blocks.find(name);
    if (it != m_blocks.end()) {
        m_blocks.erase(it);
    }
}

std::span<const std::uint8_t> CMemoryResourceSource::Find(std::string_view name) const {
    const auto it = m_blocks.find(name);
    if (it == m_blocks.end()) {
        return {};
    }
    // The span views the stored bytes, so a later Set or Remove of this name can leave it
    // dangling.
    return it->second;
}
