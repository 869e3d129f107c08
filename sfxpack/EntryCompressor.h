#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "FolderScan.h"
#include "ZipWriter.h"

// A file's data as it goes into the archive.
struct CCompressedData {
    std::uint16_t m_nMethod = kZipStored;
    std::uint32_t m_nCrc = 0;
    std::uint64_t m_nUncompressedSize = 0;
    std::vector<std::uint8_t> m_data;
};

// Files up to this size are read and compressed whole (on any thread);
// larger ones are streamed through the compressor in pieces.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{4} << 20;

// Reads a regular file of the scan whole and deflates it at `level` (0 to 9;
// 0 stores). When deflate does not make it smaller, the data is stored. Safe
// to call from several threads at once.
CCompressedData CompressWholeFile(const CFolderEntry& entry, int level);

// Streams a large file into the ZIP writer as one entry, deflated at `level`
// with a data descriptor; `progress` hears of every piece of input read.
void StreamLargeFile(const CFolderEntry& entry, const CZipEntryHeader& header, int level, CZipWriter& writer,
                     const std::function<void(std::uint64_t)>& progress);
