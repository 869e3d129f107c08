#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A set of strings that are only added and looked up, never removed: one
// open-addressed table, probed linearly and kept at most half full. Its code
// is a fraction of the standard library's tree or hash containers, which
// every archive's stub would otherwise carry for one small set.
class CStringHashSet {
public:
    // Adds `text`; true when it was not in the set before.
    bool Insert(std::string_view text);
    [[nodiscard]] bool Contains(std::string_view text) const;
    [[nodiscard]] std::size_t Size() const { return m_nCount; }

private:
    struct CSlot {
        std::string m_strText;
        bool m_bUsed = false;
    };

    // The slot that holds `text`, or the free slot where it belongs. The
    // table must not be empty.
    [[nodiscard]] std::size_t Find(std::string_view text) const;
    void Grow();

    std::vector<CSlot> m_slots;  // empty or a power of two
    std::size_t m_nCount = 0;
};
