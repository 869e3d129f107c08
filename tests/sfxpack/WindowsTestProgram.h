#pragma once

// Windows programs made byte by byte for the PE writer's tests: the layout
// a linker writes, with every field of it open to change.

#include <cstdint>
#include <vector>

#include "PeResourceTree.h"

namespace sfxpack_test {

struct CTestSection {
    std::uint32_t m_nVirtualSize = 0;
    std::uint32_t m_nVirtualAddress = 0;
    std::uint32_t m_nRawSize = 0;
    std::uint32_t m_nRawOffset = 0;
};

// A PE32+ program of the graphical subsystem. By default: headers of
// 0x200 bytes, one code section of 0x200 bytes at 0x1000 holding `ret`,
// alignments 0x1000 in memory and 0x200 in the file, no resources. The
// file ends where the last section's raw data does.
struct CTestProgram {
    std::uint32_t m_nFileAlignment = 0x200;
    std::uint32_t m_nSectionAlignment = 0x1000;
    std::uint32_t m_nSizeOfHeaders = 0x200;
    std::uint32_t m_nSizeOfImage = 0x2000;
    std::vector<CTestSection> m_sections = {{0x10, 0x1000, 0x200, 0x200}};
    // The resource data directory; the tree itself is placed by AddResources.
    std::uint32_t m_nResourceRva = 0;
    std::uint32_t m_nResourceSize = 0;
    std::vector<std::uint8_t> m_resourceTree;  // the raw data of the last section, when set

    // Appends a resource section with a tree of these resources (each
    // holding four bytes of its own) after the last section, and sets the
    // image size and the resource directory to match.
    CTestProgram& AddResources(std::vector<CPeResource> resources);
    // The same with a tree of `count` resources numbered from 1, of one
    // numbered type and the neutral language, written here without the
    // writer's limits: 1 + 2 * count directory entries.
    CTestProgram& AddNumberedResources(std::uint32_t count);

    [[nodiscard]] std::vector<std::uint8_t> Build() const;

private:
    [[nodiscard]] std::uint32_t NextSectionRva() const;
    void AddResourceSection(std::vector<std::uint8_t> tree, std::uint32_t rva);
};

}  // namespace sfxpack_test
