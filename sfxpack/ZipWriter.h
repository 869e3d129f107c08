#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "ByteSink.h"

// What the ZIP writer records of an entry besides its data.
struct CZipEntryHeader {
    std::string m_strName;     // "/" separated, "/" at the end of a folder
    std::uint32_t m_nMode = 0;  // Unix type and permission bits
    std::time_t m_nModified = 0;
    std::uint16_t m_nMethod = 0;  // kZipStored or kZipDeflated
};

inline constexpr std::uint16_t kZipStored = 0;
inline constexpr std::uint16_t kZipDeflated = 8;

// Writes a ZIP file to a sink from front to back, never seeking: every entry
// goes out as soon as its data exists, and Finish writes the central
// directory. Entries whose data is complete (AddEntry) get their sizes and
// CRC in the local header; entries streamed in pieces (BeginStreamedEntry)
// get them in a data descriptor after the data. Every entry carries its Unix
// mode ("made by" Unix), the MS-DOS folder attribute for folders, the DOS time
// and, for times that fit, an extended-timestamp field (0x5455) with the
// exact second in UTC; names that are not plain ASCII are flagged as UTF-8.
// ZIP64 records are written where sizes, offsets or the entry count need them.
class CZipWriter {
public:
    explicit CZipWriter(CByteSink& output) : m_output(output) {}

    void AddEntry(const CZipEntryHeader& header, std::span<const std::uint8_t> data, std::uint32_t crc,
                  std::uint64_t uncompressedSize);

    // For data whose CRC and compressed size are known only at its end.
    // `mayNeedZip64` must be set when either size can reach 4 GiB.
    void BeginStreamedEntry(const CZipEntryHeader& header, bool mayNeedZip64);
    void WriteStreamedData(std::span<const std::uint8_t> data);
    void EndStreamedEntry(std::uint32_t crc, std::uint64_t uncompressedSize);

    void Finish();

    // Bytes written so far.
    [[nodiscard]] std::uint64_t GetSize() const { return m_nOffset; }

private:
    struct CCentralRecord {
        CZipEntryHeader m_header;
        std::uint16_t m_nFlags = 0;
        std::uint32_t m_nCrc = 0;
        std::uint64_t m_nCompressedSize = 0;
        std::uint64_t m_nUncompressedSize = 0;
        std::uint64_t m_nLocalHeaderOffset = 0;
    };

    void WriteLocalHeader(const CCentralRecord& record, bool zip64, bool streamed);
    void Send(std::span<const std::uint8_t> bytes);

    CByteSink& m_output;
    std::uint64_t m_nOffset = 0;
    std::vector<CCentralRecord> m_records;
    bool m_bStreamedZip64 = false;
};
