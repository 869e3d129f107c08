#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PeImage.h"

// The resource tree of a Windows program: type, name and language, each
// level named by a number or by a UTF-16 string.
struct CResourceId {
    bool m_bNamed = false;
    std::uint16_t m_nId = 0;
    std::u16string m_strName;

    static CResourceId Number(std::uint16_t id) { return {false, id, {}}; }
    static CResourceId Name(std::u16string name) { return {true, 0, std::move(name)}; }
    friend bool operator==(const CResourceId&, const CResourceId&) = default;
};

// One resource: where its bytes lie in the image (an RVA) and their size.
// A resource that the writer adds carries its bytes instead of an RVA.
struct CPeResource {
    CResourceId m_type;
    CResourceId m_name;
    std::uint16_t m_nLanguage = 0;
    std::uint32_t m_nCodePage = 0;
    std::uint32_t m_nRva = 0;
    std::uint32_t m_nSize = 0;
    std::span<const std::uint8_t> m_bytes;  // the bytes (in the image, or supplied)
};

// Bounds on a stub's tree, far above what resource scripts give (the
// Windows stub has a few dozen resources, named by numbers or by short
// words) and low enough that reading and writing any tree stays cheap:
// the format itself allows names of 65,535 characters and 65,535 entries
// in every directory.
inline constexpr std::size_t kMaxResourceNameLength = 256;  // UTF-16 units
inline constexpr std::size_t kMaxResourceEntries = 16384;   // in all directories together

// Every resource of the image, in the tree's order. A tree that points
// outside its section, loops, nests deeper than three levels (type, name,
// language), holds more entries than its size allows or more than
// kMaxResourceEntries, or a name longer than kMaxResourceNameLength,
// raises CPeFormatError.
std::vector<CPeResource> ReadPeResources(const CPeImage& image);

// Whether the loader's search takes the two for one: equal numbers, or
// names equal without the case of their ASCII letters.
bool SameResourceId(const CResourceId& left, const CResourceId& right);

// The bytes of a resource section at `sectionRva` for the resources, in
// the order the loader's binary search needs (names before numbers, names
// compared without case, numbers ascending). Resources with bytes but
// without an RVA get theirs inside the section: the section is the tree
// followed by those bytes, each at an 8-byte boundary. `pieces` receives
// the section in order: the tree's own bytes, then each added resource's
// bytes and padding; the tree buffer is returned and must outlive them.
// Resources that would take more than kMaxResourceEntries entries raise
// CPeFormatError, so that what is written reads back; so do two names of
// one level that differ only in case (one would be written for both).
struct CResourceSection {
    std::vector<std::uint8_t> m_tree;                     // directories, names, data entries
    std::vector<std::span<const std::uint8_t>> m_pieces;  // m_tree, then added bytes and padding
    std::uint64_t m_nSize = 0;                            // sum of the pieces
};
CResourceSection BuildResourceSection(std::vector<CPeResource> resources, std::uint32_t sectionRva);

// The UTF-16 text of an ASCII name.
std::u16string AsciiToUtf16(const std::string& text);
