// Takes arbitrary bytes as the Windows stub and writes an archive around
// them into memory. A stub is refused with CPeFormatError or the archive is
// written; what is written must read back with the same PE reader and
// resource-tree reader, with every block's bytes where the tree says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WindowsArchiveWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kProject[] = "WndTitle=Fuzz\n";
    static const std::uint8_t kPayload[] = {'P', 'K', 5, 6, 0, 0, 0, 0};
    // The empty block's data comes last, at the very end of the section.
    const CResourceBlock blocks[] = {{"PROJECT", kProject}, {"ARCHIVE", kPayload}, {"PWDTEST", {}}};
    std::vector<std::uint8_t> file;
    try {
        // An odd size asks for the manifest's execution level to be raised too.
        const CWindowsArchive archive({data, size}, blocks, {(size & 1) != 0});
        for (const auto piece : archive.GetPieces()) {
            file.insert(file.end(), piece.begin(), piece.end());
        }
    } catch (const CPeFormatError&) {
        return 0;
    }
    std::size_t found = 0;
    for (const CPeResource& resource : ReadPeResources(CPeImage(file))) {
        for (const CResourceBlock& block : blocks) {
            if (resource.m_name == CResourceId::Name(AsciiToUtf16(block.m_strName)) &&
                resource.m_type == CResourceId::Name(u"FILE")) {
                found += std::equal(resource.m_bytes.begin(), resource.m_bytes.end(), block.m_bytes.begin(),
                                    block.m_bytes.end());
            }
        }
    }
    if (found != std::size(blocks)) {
        __builtin_trap();
    }
    return 0;
}
