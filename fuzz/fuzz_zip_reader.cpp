// Feeds arbitrary bytes to the ZIP reader as a payload: opening and every
// entry's information and extraction must end normally or with a
// CZipException; anything else (a crash, another exception, a sanitizer
// report) is a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CZipReader reader;
    try {
        reader.Open(std::span<const std::uint8_t>(data, size));
    } catch (const CZipException&) {
        return 0;
    }
    for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
        CZipEntryInfo info;
        if (!reader.GetEntryInfo(i, info) || info.m_bDirectory != reader.IsDirectory(i)) {
            __builtin_trap();
        }
        try {
            std::uint64_t total = 0;
            reader.Extract(i, [&](std::span<const std::uint8_t> chunk) { total += chunk.size(); });
            if (total != info.m_nUncompressedSize) {
                __builtin_trap();
            }
            if (info.m_bSymlink) {
                (void)reader.ReadSymlinkTarget(i);
            }
        } catch (const CZipException&) {
        }
    }
    reader.Close();
    return 0;
}
