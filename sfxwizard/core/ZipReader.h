#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Inflater.h"
#include "PayloadView.h"
#include "ZipException.h"

// What the extraction needs to know of one entry, in the system's terms.
struct CZipEntryInfo {
    std::string m_strName;                 // UTF-8, "/" separators, as stored otherwise
    bool m_bDirectory = false;             // a name ending in "/", the MS-DOS directory attribute or Unix S_IFDIR
    bool m_bSymlink = false;               // Unix S_IFLNK; the entry's data is the link target
    bool m_bBackslashInName = false;       // the stored name had "\", which became "/"
    bool m_bEncrypted = false;             // ZIP-level encryption, which cannot be extracted
    std::uint32_t m_nMode = 0;             // permission bits (rwx only) for the created file
    bool m_bUnixMode = false;              // m_nMode was stored in the archive, not made up
    std::int64_t m_nLastWriteTime = 0;     // seconds since the Unix epoch
    std::uint64_t m_nCompressedSize = 0;
    std::uint64_t m_nUncompressedSize = 0;
    std::uint16_t m_nMethod = 0;
    std::uint32_t m_nCrc = 0;
    std::uint32_t m_nExternalAttributes = 0;
};

// Where CZipReader::Extract puts an entry's data.
class IEntrySink {
public:
    virtual ~IEntrySink() = default;

    // Takes the next piece of the entry's data; may throw to stop.
    virtual void Write(std::span<const std::uint8_t> chunk) = 0;

    // Lets the reader decode all `size` bytes of a large entry straight
    // into the sink's own memory (a mapped output file): `fill` is called
    // with that memory, perhaps on another thread, and may be stopped in the
    // middle (see IWritableFile::FillInPlace), so it holds nothing that
    // needs destroying while it works on the memory. False when the sink
    // cannot (the data then comes through Write); true once `fill` is done.
    // Throws what `fill` throws, or to stop.
    using Filler = std::function<void(std::span<std::uint8_t>)>;
    virtual bool FillWhole(std::uint64_t size, const Filler& fill) {
        static_cast<void>(size);
        static_cast<void>(fill);
        return false;
    }
};

// Reads a single-volume ZIP archive (ZIP64 included) out of a read-only
// memory view that the caller keeps alive while the reader is open. Plain
// bytes are never copied: entry data is inflated straight from the view.
// Through a decrypting CPayloadView each record and each entry's data is
// decrypted as it is read, in pieces of bounded size; only the central
// directory is kept decrypted while the reader is open.
// Every fault of the archive or of an entry raises CZipException.
class CZipReader {
public:
    // Receives the extracted data in pieces of at most kWholeEntryLimit
    // bytes; it may throw to stop the extraction.
    using DataSink = std::function<void(std::span<const std::uint8_t>)>;

    // Stored data, and what zlib decodes, reach the sink in pieces of this size.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    // A deflated entry up to this size is decoded in one call into a buffer
    // of the reader (and, from a decrypted payload, its compressed data
    // decrypted whole first), so that the reader's memory stays bounded.
    static constexpr std::size_t kWholeEntryLimit = std::size_t{4} << 20;
    static constexpr std::size_t kMaxSymlinkTarget = 4095;

    // The buffers and the decoder that decoding an entry uses. Extract uses
    // the reader's own; a thread that decodes entries at the same time
    // (DecodeWhole) brings one of its own: everything else of an open
    // reader is only read.
    class CDecodeScratch {
    public:
        CWholeInflater& Inflater();

        std::vector<std::uint8_t> m_recordBuffer;  // headers and descriptors when decrypted
        std::vector<std::uint8_t> m_dataBuffer;    // entry data when decrypted

    private:
        std::unique_ptr<CWholeInflater> m_pInflater;
    };

    // Reads the central directory; throws CZipException when it is malformed.
    void Open(std::span<const std::uint8_t> payload) { Open(CPayloadView(payload)); }
    void Open(const CPayloadView& payload);
    // Lets go of the view; nothing is written anywhere.
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_bOpen; }

    [[nodiscard]] std::uint64_t GetCount() const { return m_entries.size(); }

    // False when the reader is not open or the index is out of range.
    bool GetEntryInfo(std::uint64_t index, CZipEntryInfo& info) const;
    [[nodiscard]] bool IsDirectory(std::uint64_t index) const;

    // Passes the entry's data to the sink, checking the local header, the
    // data descriptor, the sizes and the CRC-32 against the central
    // directory. False when the reader is not open or the index is out of
    // range; any fault of the entry throws CZipException (after part of the
    // data may have reached the sink).
    bool Extract(std::uint64_t index, const DataSink& sink) const;
    // The same into a sink that may take a large entry whole.
    bool Extract(std::uint64_t index, IEntrySink& sink) const;

    // The size of an entry that Extract decodes whole into a buffer (a
    // deflated entry up to kWholeEntryLimit, not marked encrypted), which
    // DecodeWhole may decode on another thread; nothing for any other.
    [[nodiscard]] std::optional<std::size_t> GetWholeEntrySize(std::uint64_t index) const;
    // Extract of such an entry in two steps. DecodeWhole checks the entry
    // and decodes it into `output`, exactly its size, with the caller's
    // scratch; it throws what Extract throws before any data reaches the
    // sink, and gives the CRC-32 of the data. It may run on another thread
    // than the reader's user, with a scratch of its own. DeliverWhole then
    // passes the data to the sink and checks the CRC-32, as Extract does.
    // Both are false or throw as Extract does for an index out of range.
    std::uint32_t DecodeWhole(std::uint64_t index, CDecodeScratch& scratch, std::span<std::uint8_t> output) const;
    bool DeliverWhole(std::uint64_t index, std::span<const std::uint8_t> data, std::uint32_t crc,
                      IEntrySink& sink) const;

    // The target of a symbolic-link entry (its data); throws when the data
    // is faulty or longer than kMaxSymlinkTarget.
    [[nodiscard]] std::string ReadSymlinkTarget(std::uint64_t index) const;

private:
    // A central-directory record with its ZIP64 values already applied.
    struct CEntry {
        std::uint64_t m_nCompressedSize = 0;
        std::uint64_t m_nUncompressedSize = 0;
        std::uint64_t m_nLocalHeaderOffset = 0;
        std::size_t m_nNameOffset = 0;  // into the payload
        std::size_t m_nExtraOffset = 0;
        std::uint16_t m_nNameLength = 0;
        std::uint16_t m_nExtraLength = 0;
        std::uint16_t m_nMadeBy = 0;
        std::uint16_t m_nFlags = 0;
        std::uint16_t m_nMethod = 0;
        std::uint16_t m_nDosTime = 0;
        std::uint16_t m_nDosDate = 0;
        std::uint32_t m_nCrc = 0;
        std::uint32_t m_nExternalAttributes = 0;
    };

    struct CEndRecord {
        std::uint64_t m_nEntryCount = 0;
        std::uint64_t m_nDirectorySize = 0;
        std::uint64_t m_nDirectoryOffset = 0;
        std::size_t m_nDirectoryLimit = 0;  // the directory must end before this offset
    };

    [[nodiscard]] CEndRecord ReadEndRecord() const;
    void ReadZip64EndRecord(std::size_t endOffset, CEndRecord& end) const;
    void FindPrefix(CEndRecord& end);
    void ReadCentralDirectory(CEndRecord end);
    // Bytes of the central directory, by payload offset (names, extra fields).
    [[nodiscard]] std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count) const;
    // Any bytes of the payload, bounds-checked; through `buffer` when the
    // payload is decrypted on the way.
    std::span<const std::uint8_t> ReadPayload(std::uint64_t offset, std::uint64_t count,
                                              std::vector<std::uint8_t>& buffer) const;
    // The four-byte signature at `offset`, bounds-checked.
    [[nodiscard]] std::uint32_t ReadSignature(std::uint64_t offset) const;
    [[nodiscard]] std::string DecodeName(const CEntry& entry, bool* pBackslash = nullptr) const;
    [[nodiscard]] static bool IsDirectoryEntry(const CEntry& entry, const std::string& name);
    [[nodiscard]] bool IsWholeEntry(const CEntry& entry) const;
    // Where the entry's data starts, once its flags, method, local header,
    // bounds and data descriptor are checked.
    [[nodiscard]] std::uint64_t CheckedDataStart(const CEntry& entry, CDecodeScratch& scratch) const;
    [[nodiscard]] std::uint64_t LocateData(const CEntry& entry, CDecodeScratch& scratch) const;
    void CheckDataDescriptor(const CEntry& entry, std::uint64_t dataEnd, CDecodeScratch& scratch) const;
    void InflateStreaming(std::uint64_t dataStart, std::uint64_t dataSize,
                          const std::function<void(std::span<const std::uint8_t>)>& deliver) const;

    CPayloadView m_payload;
    // Bytes in front of the archive that its offsets do not count: a
    // program or another archive that the ZIP file was appended to.
    std::uint64_t m_nPrefixSize = 0;
    std::span<const std::uint8_t> m_directory;  // the central directory's plain bytes
    std::size_t m_nDirectoryStart = 0;          // its offset in the payload
    std::vector<std::uint8_t> m_directoryBuffer;  // holds them when decrypted
    mutable CDecodeScratch m_scratch;
    mutable std::vector<std::uint8_t> m_outputBuffer;  // entries decoded whole, inflate output
    std::vector<CEntry> m_entries;
    bool m_bOpen = false;
};
