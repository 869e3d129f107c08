/*
 * Builds small x86-64 PE32+ program images in memory for tests, and can append a resource section
 * after the existing sections. NextSectionRva and AddResourceSection place the new section after
 * the last one, both in memory and in the file, and update the image size and the resource data
 * directory to match. AddResources takes its tree from BuildResourceSection, while
 * AddNumberedResources writes its tree directly. Build then lays out the headers, the section
 * table and the raw data from the current fields. It copies the resource tree into the last
 * section's raw bytes, so the resource section must stay last in m_sections.
 */
#include "WindowsTestProgram.h"

#include <algorithm>

#include "PeImage.h"

namespace sfxpack_test {
namespace {
// Rounds up to a multiple of the alignment. The sum is computed in 64 bits so a value near the
// 32-bit limit does not wrap before the division; the result is then cut back to 32 bits. Example:
// 0x1010 with alignment 0x1000 gives 0x2000.
std::uint32_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}
}  // namespace

// Needs at least one section. With the default section (address 0x1000, virtual size 0x10) this
// returns 0x2000.
std::uint32_t CTestProgram::NextSectionRva() const {
    const CTestSection& last = m_sections.back();
    return AlignUp(std::uint64_t{last.m_nVirtualAddress} + last.m_nVirtualSize, m_nSectionAlignment);
}

// The raw data starts right after the last section's raw bytes, and its raw size is rounded up to
// the file alignment. After the default section that means offset 0x400 and, for a 0x90-byte tree,
// a raw size of 0x200. The virtual size and the directory size stay the unpadded tree size.
void CTestProgram::AddResourceSection(std::vector<std::uint8_t> tree, std::uint32_t rva) {
    const CTestSection& last = m_sections.back();
    const std::uint32_t size = static_cast<std::uint32_t>(tree.size());
    m_sections.push_back({size, rva, AlignUp(size, m_nFileAlignment), last.m_nRawOffset + last.m_nRawSize});
    m_nSizeOfImage = AlignUp(std::uint64_t{rva} + size, m_nSectionAlignment);
    m_nResourceRva = rva;
    m_nResourceSize = size;
    m_resourceTree = std::move(tree);
}

// Whatever bytes the caller gave are replaced by the same four bytes, so callers only choose what
// identifies each resource. BuildResourceSection gets the final RVA, so the offsets inside its
// pieces match where the section lands. The pieces are joined in order into one tree.
CTestProgram& CTestProgram::AddResources(std::vector<CPeResource> resources) {
    const std::uint32_t rva = NextSectionRva();
    // Static storage keeps these bytes alive after this call, since every resource refers to them.
    static constexpr std::uint8_t kData[] = {'d', 'a', 't', 'a'};
    for (CPeResource& resource : resources) {
        resource.m_bytes = kData;
        resource.m_nRva = 0;
    }
    const CResourceSection section = BuildResourceSection(std::move(resources), rva);
    std::vector<std::uint8_t> tree;
    for (const auto piece : section.m_pieces) {
        tree.insert(tree.end(), piece.begin(), piece.end());
    }
    AddResourceSection(std::move(tree), rva);
    return *this;
}

CTestProgram& CTestProgram::AddNumberedResources(std::uint32_t count) {
    // The root with its one type, the type's directory, a language
    // directory for each name, the data entries, and four bytes of data
    // that every entry shares.
    const std::uint32_t rva = NextSectionRva();
    // Directory headers take 16 bytes and their entries 8 bytes each. Example with count 2: the
    // root ends at 24, the type directory at 24+16+16=56, the two language directories at
    // 56+48=104 and the data entries at 104+32=136, so the tree is 140 bytes.
    const std::uint32_t typeDirectory = 16 + 8;
    const std::uint32_t languageDirectories = typeDirectory + 16 + 8 * count;
    const std::uint32_t dataEntries = languageDirectories + 24 * count;
    const std::uint32_t data = dataEntries + 16 * count;
    std::vector<std::uint8_t> tree(data + 4, 0);
    // Offset 14 of a directory header holds its count of numbered entries; the root has exactly
    // one.
    WriteLe16(tree, 14, 1);
    WriteLe32(tree, 16, 10);
    // The high bit marks an entry that points to a sub-directory rather than to a data entry.
    WriteLe32(tree, 20, 0x80000000u | typeDirectory);
    WriteLe16(tree, typeDirectory + 14, static_cast<std::uint16_t>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t language = languageDirectories + 24 * i;
        WriteLe32(tree, typeDirectory + 16 + 8 * i, i + 1);
        WriteLe32(tree, typeDirectory + 20 + 8 * i, 0x80000000u | language);
        // Each language directory has one entry whose id stays zero. Its offset has no high bit,
        // so it points straight at a data entry.
        WriteLe16(tree, language + 14, 1);
        WriteLe32(tree, language + 20, dataEntries + 16 * i);
        // Every data entry points, by RVA with size 4, at the same four zero bytes at the end of
        // the tree.
        WriteLe32(tree, dataEntries + 16 * i, rva + data);
        WriteLe32(tree, dataEntries + 16 * i + 4, 4);
    }
    AddResourceSection(std::move(tree), rva);
    return *this;
}

std::vector<std::uint8_t> CTestProgram::Build() const {
    constexpr std::size_t kCoff = 0x84;
    constexpr std::size_t kOptional = kCoff + 20;
    constexpr std::size_t kSectionTable = kOptional + 240;
    // The file must hold the headers, the whole section table and each section's raw data.
    // Sections without raw data add nothing.
    std::size_t fileSize = std::max<std::size_t>(m_nSizeOfHeaders, kSectionTable + 40 * m_sections.size());
    for (const CTestSection& section : m_sections) {
        if (section.m_nRawSize != 0) {
            fileSize = std::max<std::size_t>(fileSize, std::size_t{section.m_nRawOffset} + section.m_nRawSize);
        }
    }
    std::vector<std::uint8_t> image(fileSize, 0);
    image[0] = 'M';
    image[1] = 'Z';
    // Offset 0x3c points to the PE signature at 0x80, so the COFF header starts at 0x84 and the
    // optional header 20 bytes after it.
    WriteLe32(image, 0x3c, 0x80);
    WriteLe32(image, 0x80, 0x00004550);  // "PE\0\0"
    WriteLe16(image, kCoff, 0x8664);     // x86-64
    WriteLe16(image, kCoff + 2, static_cast<std::uint16_t>(m_sections.size()));
    WriteLe16(image, kCoff + 16, 240);   // optional header size
    WriteLe16(image, kCoff + 18, 0x22);  // executable, large addresses
    WriteLe16(image, kOptional, 0x20b);
    WriteLe32(image, kOptional + 16, 0x1000);  // entry point
    WriteLe32(image, kOptional + 32, m_nSectionAlignment);
    WriteLe32(image, kOptional + 36, m_nFileAlignment);
    WriteLe32(image, kOptional + 56, m_nSizeOfImage);
    WriteLe32(image, kOptional + 60, m_nSizeOfHeaders);
    WriteLe16(image, kOptional + 68, 2);   // GUI subsystem
    WriteLe32(image, kOptional + 108, 16);  // data directories
    // Data directories begin 112 bytes into the PE32+ optional header, 8 bytes each: the RVA, then
    // the size.
    WriteLe32(image, kOptional + 112 + 8 * PeFormat::kResourceDirectory, m_nResourceRva);
    WriteLe32(image, kOptional + 116 + 8 * PeFormat::kResourceDirectory, m_nResourceSize);
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        const CTestSection& section = m_sections[i];
        const std::size_t at = kSectionTable + 40 * i;
        image[at] = '.';
        // Sections are named ".a", ".b" and so on, by their index.
        image[at + 1] = static_cast<std::uint8_t>('a' + i % 26);
        WriteLe32(image, at + 8, section.m_nVirtualSize);
        WriteLe32(image, at + 12, section.m_nVirtualAddress);
        WriteLe32(image, at + 16, section.m_nRawSize);
        WriteLe32(image, at + 20, section.m_nRawOffset);
        WriteLe32(image, at + 36, 0x60000020);
        // Each section with raw data starts with a `ret`. A section whose raw offset lies past the
        // end of the file is skipped.
        if (section.m_nRawSize != 0 && section.m_nRawOffset < image.size()) {
            image[section.m_nRawOffset] = 0xc3;  // ret
        }
    }
    // The tree is copied last, so it overwrites the `ret` written at the start of the last
    // section.
    if (!m_resourceTree.empty()) {
        const CTestSection& last = m_sections.back();
        std::copy(m_resourceTree.begin(), m_resourceTree.end(), image.begin() + last.m_nRawOffset);
    }
    return image;
}

}  // namespace sfxpack_test
