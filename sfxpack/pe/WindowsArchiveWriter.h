#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PeImage.h"
#include "PeResourceTree.h"
#include "ResourceContainer.h"

// The largest archive that the Windows stub carries: the loader maps the
// whole program, and a 32-bit image leaves no room for more.
inline constexpr std::uint64_t kMaxWindowsBlockBytes = std::uint64_t{1} << 31;

struct CWindowsArchiveOptions {
    // The program's manifest asks Windows to run it as an administrator
    // (requestedExecutionLevel "requireAdministrator") instead of with the
    // user's own rights, for archives that install into Program Files.
    bool m_bRequireAdministrator = false;
};

// A Windows self-extracting archive: a copy of the stub whose resources
// include the blocks as resources of type "FILE" (language neutral). Every
// resource that the stub had stays (icons, version information, manifest),
// except FILE resources of the blocks' names, which the blocks replace. The
// merged tree and the blocks' bytes form a new last section; the section
// table, the image size, the resource data directory and the checksum are
// updated, and every other byte of the stub is left as it was. The blocks'
// bytes are not copied: the pieces refer to them.
class CWindowsArchive {
public:
    // Throws CPeFormatError for a stub that is not a well-formed Windows
    // program, one that is signed, one without room for another section
    // header, and for blocks larger than kMaxWindowsBlockBytes together.
    // With m_bRequireAdministrator, the stub's own manifest must name an
    // execution level, or CPeFormatError is raised.
    CWindowsArchive(std::span<const std::uint8_t> stub, std::span<const CResourceBlock> blocks,
                    const CWindowsArchiveOptions& options = {});
    // The pieces point into the object's own buffers.
    CWindowsArchive(const CWindowsArchive&) = delete;
    CWindowsArchive& operator=(const CWindowsArchive&) = delete;

    // The file, in order.
    [[nodiscard]] const std::vector<std::span<const std::uint8_t>>& GetPieces() const { return m_pieces; }
    [[nodiscard]] std::uint64_t GetSize() const { return m_nSize; }

private:
    std::string m_strManifest;         // the rewritten manifest, when asked for
    std::vector<std::uint8_t> m_head;  // the stub with its headers updated, padded to the new section
    CResourceSection m_section;
    std::vector<std::uint8_t> m_tail;  // padding to the file alignment
    std::vector<std::span<const std::uint8_t>> m_pieces;
    std::uint64_t m_nSize = 0;
};

// Raises the CPeFormatError that CWindowsArchive would raise for the stub
// whatever the blocks, so that a packer refuses a stub before it produces
// the payload.
void CheckWindowsStub(std::span<const std::uint8_t> stub, const CWindowsArchiveOptions& options);

// The manifest with the value of its requestedExecutionLevel's level set to
// "requireAdministrator". Raises CPeFormatError for a manifest without one.
std::string RequireAdministrator(std::string_view manifest);

// The name that the writer gives the new section.
inline constexpr char kArchiveSectionName[] = ".sfxres";
