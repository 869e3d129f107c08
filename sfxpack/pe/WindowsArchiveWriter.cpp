/*
 * Builds a Windows self-extracting program from a stub and archive blocks by adding one section
 * that holds the stub's resources plus each block as a FILE resource. MergedResources reads the
 * stub's resources, may rewrite its manifest through RequireAdministrator, and adds the blocks.
 * BuildResourceSection lays them out at the RVA just past the image. The constructor then copies
 * the stub into m_head, appends a section header, and patches the section count, image size,
 * resource directory and checksum. The output is the m_pieces views in order, which point into
 * this object and into the caller's block bytes.
 */
#include "WindowsArchiveWriter.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::uint32_t kSectionCharacteristics = 0x40000040;  // initialised data, readable
constexpr std::uint16_t kNeutralLanguage = 0;
constexpr std::uint16_t kManifestType = 24;    // RT_MANIFEST
constexpr std::uint16_t kProgramManifestId = 1;  // the manifest of a program (not of a DLL)

std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The stub's resources with the blocks as FILE resources; with `manifest`,
// the program's manifest is rewritten into it to require an administrator.
std::vector<CPeResource> MergedResources(const CPeImage& image, std::span<const CResourceBlock> blocks,
                                         std::string* manifest) {
    // The type of every block, stored as a named id.
    const CResourceId fileType = CResourceId::Name(u"FILE");
    std::vector<CPeResource> resources;
    bool manifestFound = false;
    for (CPeResource& resource : ReadPeResources(image)) {
        // Only type 24 with id 1 is taken as the program manifest, in whatever language it is
        // stored.
        if (manifest != nullptr && resource.m_type == CResourceId::Number(kManifestType) &&
            resource.m_name == CResourceId::Number(kProgramManifestId)) {
            if (manifestFound) {
                throw CPeFormatError("the stub has more than one manifest; --elevate cannot tell which to change");
            }
            manifestFound = true;
            *manifest = RequireAdministrator(
                std::string_view(reinterpret_cast<const char*>(resource.m_bytes.data()), resource.m_bytes.size()));
            // The rewritten text lives in the caller's string; an RVA of 0 makes
            // BuildResourceSection place it in the new section.
            resource.m_bytes = std::span(reinterpret_cast<const std::uint8_t*>(manifest->data()), manifest->size());
            resource.m_nRva = 0;
            resource.m_nSize = 0;
        }
        // FindResource upper-cases the names it looks for: a FILE type or
        // FILE name of the stub in other letters would take the blocks in,
        // or stand beside one of them, where the stub does not find it.
        if (SameResourceId(resource.m_type, fileType) &&
            (resource.m_type != fileType ||
             std::any_of(resource.m_name.m_strName.begin(), resource.m_name.m_strName.end(),
                         [](char16_t c) { return c >= u'a' && c <= u'z'; }))) {
            throw CPeFormatError("the stub names a FILE resource with lower-case letters, but FindResource looks for upper case");
        }
        // A stub FILE resource named like a block is dropped, so the block takes its place instead
        // of standing beside it.
        const bool replaced = resource.m_type == fileType && std::any_of(blocks.begin(), blocks.end(), [&](const CResourceBlock& block) {
                                  return resource.m_name == CResourceId::Name(AsciiToUtf16(block.m_strName));
                              });
        if (!replaced) {
            resources.push_back(std::move(resource));
        }
    }
    if (manifest != nullptr && !manifestFound) {
        throw CPeFormatError("the stub has no manifest in which to require an administrator");
    }
    std::uint64_t total = 0;
    for (const CResourceBlock& block : blocks) {
        total += block.m_bytes.size();
        // With only A to Z, digits and underscore, two block names are the same id only when
        // spelled identically.
        if (block.m_strName.empty() ||
            std::any_of(block.m_strName.begin(), block.m_strName.end(), [](char c) { return !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'); })) {
            throw CPeFormatError("a resource name of the Windows stub holds only upper-case letters, digits and underscores: '" + block.m_strName + "'");
        }
        CPeResource resource;
        resource.m_type = fileType;
        resource.m_name = CResourceId::Name(AsciiToUtf16(block.m_strName));
        resource.m_nLanguage = kNeutralLanguage;
        resource.m_bytes = block.m_bytes;
        resources.push_back(resource);
    }
    // The sum of all blocks is checked after the loop, in 64 bits.
    if (total > kMaxWindowsBlockBytes) {
        throw CPeFormatError("the archive is larger than the 2 GiB that a Windows stub can carry");
    }
    return resources;
}

}  // namespace

// Returns the manifest with the value of the level attribute of its single requestedExecutionLevel
// element replaced, for example level="asInvoker" becoming level="requireAdministrator". The
// search is on bytes and case sensitive.
std::string RequireAdministrator(std::string_view manifest) {
    constexpr std::string_view kElement = "<requestedExecutionLevel";
    constexpr std::string_view kAttribute = "level";
    const std::size_t element = manifest.find(kElement);
    // The element ends at the first '>' after it, and the attribute must lie before that.
    const std::size_t elementEnd = element == std::string_view::npos ? element : manifest.find('>', element);
    // A second element anywhere after the first is refused, since only one would be changed.
    if (elementEnd == std::string_view::npos || manifest.find(kElement, element + 1) != std::string_view::npos) {
        throw CPeFormatError("the stub's manifest does not name one execution level (an UTF-8 requestedExecutionLevel)");
    }
    // The attribute "level", not "uiAccess" or a name that ends in "level".
    for (std::size_t at = manifest.find(kAttribute, element); at < elementEnd; at = manifest.find(kAttribute, at + 1)) {
        // `at` lies past the element's '<', so at - 1 is always inside the text.
        const char before = manifest[at - 1];
        if (before != ' ' && before != '\t' && before != '\r' && before != '\n') {
            continue;
        }
        std::size_t next = at + kAttribute.size();
        while (next < elementEnd && (manifest[next] == ' ' || manifest[next] == '\t')) {
            ++next;
        }
        if (next >= elementEnd || manifest[next] != '=') {
            continue;
        }
        ++next;
        while (next < elementEnd && (manifest[next] == ' ' || manifest[next] == '\t')) {
            ++next;
        }
        // An unquoted value stops the search, and the function throws below.
        if (next >= elementEnd || (manifest[next] != '"' && manifest[next] != '\'')) {
            break;
        }
        // The value ends at the next identical quote; substr(0, next + 1) keeps the opening quote,
        // and substr(valueEnd) starts at the closing one.
        const std::size_t valueEnd = manifest.find(manifest[next], next + 1);
        if (valueEnd >= elementEnd) {
            break;
        }
        std::string result(manifest.substr(0, next + 1));
        result += "requireAdministrator";
        result += manifest.substr(valueEnd);
        return result;
    }
    throw CPeFormatError("the stub's manifest names no execution level to change");
}

// Runs the whole build with no blocks and discards it, so any stub the constructor would refuse is
// reported before packing.
void CheckWindowsStub(std::span<const std::uint8_t> stub, const CWindowsArchiveOptions& options) {
    const CWindowsArchive archive(stub, {}, options);
}

CWindowsArchive::CWindowsArchive(std::span<const std::uint8_t> stub, std::span<const CResourceBlock> blocks,
                                 const CWindowsArchiveOptions& options) {
    const CPeImage image(stub);
    if (image.GetDataDirectory(PeFormat::kSecurityDirectory).m_nSize != 0) {
        throw CPeFormatError("the stub is signed; sign the archive after packing instead");
    }
    const std::vector<CPeSection>& sections = image.GetSections();
    if (!sections.empty() && sections.back().m_strName == kArchiveSectionName) {
        throw CPeFormatError("the stub already carries an archive; use the plain stub");
    }
    // Section data starts after the headers (CPeImage holds it so).
    const std::uint64_t headerEnd = image.GetSectionTableOffset() + (sections.size() + 1) * PeFormat::kSectionHeaderSize;
    // The header area must hold the table with one more 40-byte entry, because the new header is
    // written in place inside SizeOfHeaders.
    if (headerEnd > image.GetSizeOfHeaders()) {
        throw CPeFormatError("the stub's headers have no room for another section");
    }
    if (sections.size() >= PeFormat::kMaxSections) {
        throw CPeFormatError("the stub has 96 sections, the most that Windows loads; there is none left for the archive");
    }

    // The new section follows the last one in memory, as the loader
    // expects; the image ends where the last section does.
    const std::uint64_t sectionRva = image.GetSizeOfImage();
    if (sectionRva > 0x7fffffff) {
        throw CPeFormatError("the stub's image is too large");
    }
    // Stub resources keep their RVAs into the stub's own sections; only the blocks and a rewritten
    // manifest are stored in the new section.
    m_section = BuildResourceSection(
        MergedResources(image, blocks, options.m_bRequireAdministrator ? &m_strManifest : nullptr),
        static_cast<std::uint32_t>(sectionRva));

    // The section's file data starts after every byte of the stub, rounded up to the file
    // alignment. The virtual size is the exact section size, while the raw size and SizeOfImage
    // are rounded to their alignments.
    const std::uint64_t rawOffset = Align(stub.size(), image.GetFileAlignment());
    const std::uint64_t rawSize = Align(m_section.m_nSize, image.GetFileAlignment());
    const std::uint64_t sizeOfImage = Align(sectionRva + m_section.m_nSize, image.GetSectionAlignment());
    if (sizeOfImage > 0xffffffffull || rawOffset + rawSize > 0xffffffffull) {
        throw CPeFormatError("the archive is too large for a Windows program");
    }

    m_head.assign(stub.begin(), stub.end());
    m_head.resize(static_cast<std::size_t>(rawOffset), 0);
    const std::size_t header = image.GetSectionTableOffset() + sections.size() * PeFormat::kSectionHeaderSize;
    // The header goes right after the last one. The 40-byte layout holds virtual size at 8, RVA at
    // 12, raw size at 16, raw offset at 20 and characteristics at 36.
    std::copy_n(kArchiveSectionName, sizeof kArchiveSectionName, m_head.begin() + static_cast<std::ptrdiff_t>(header));
    WriteLe32(m_head, header + 8, static_cast<std::uint32_t>(m_section.m_nSize));
    WriteLe32(m_head, header + 12, static_cast<std::uint32_t>(sectionRva));
    WriteLe32(m_head, header + 16, static_cast<std::uint32_t>(rawSize));
    WriteLe32(m_head, header + 20, static_cast<std::uint32_t>(rawOffset));
    WriteLe32(m_head, header + 36, kSectionCharacteristics);
    // The COFF header's section count is at offset 2.
    WriteLe16(m_head, image.GetCoffHeaderOffset() + 2, static_cast<std::uint16_t>(sections.size() + 1));
    WriteLe32(m_head, image.GetSizeOfImageOffset(), static_cast<std::uint32_t>(sizeOfImage));
    const std::size_t resourceDirectory = image.GetDataDirectoryOffset(PeFormat::kResourceDirectory);
    // The resource directory now points at the new tree; the old tree's bytes stay in the stub but
    // nothing refers to them.
    WriteLe32(m_head, resourceDirectory, static_cast<std::uint32_t>(sectionRva));
    WriteLe32(m_head, resourceDirectory + 4, static_cast<std::uint32_t>(m_section.m_nSize));
    // m_tail pads the section's file data out to rawSize.
    m_tail.assign(static_cast<std::size_t>(rawSize - m_section.m_nSize), 0);

    m_pieces.push_back(m_head);
    m_pieces.insert(m_pieces.end(), m_section.m_pieces.begin(), m_section.m_pieces.end());
    m_pieces.push_back(m_tail);
    CPeChecksum checksum(image.GetChecksumOffset());
    // The checksum is summed over the final layout while m_head still holds the old value, which
    // CPeChecksum counts as zero. The new value is written afterwards, and because m_pieces views
    // m_head, it appears in the output.
    for (const std::span<const std::uint8_t> piece : m_pieces) {
        checksum.Add(piece);
        m_nSize += piece.size();
    }
    WriteLe32(m_head, image.GetChecksumOffset(), checksum.Finish());
}
