/*
 * Writes a ZIP archive in one forward pass. CRecordBuilder assembles the little-endian records,
 * and Send writes them while advancing m_nOffset, which is where each local header starts. A
 * CCentralRecord is kept per entry so that Finish can emit the central directory and end records
 * from them. Streamed entries must run Begin, then WriteStreamedData any number of times, then
 * End, before any other entry is added, because those calls act on m_records.back() and the single
 * m_bStreamedZip64 flag. ZIP64 is chosen separately for each local header (by size), each central
 * record (by which fields overflow) and the end (by count, size or offset).
 */
#include "ZipWriter.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;
constexpr std::uint16_t kVersionDefault = 20;  // deflate, folders
constexpr std::uint16_t kVersionZip64 = 45;
// The high byte 3 is the Unix host, so readers take the mode from the high half of the external
// attributes; the low byte is spec version 6.3.
constexpr std::uint16_t kMadeByUnix = 3u << 8 | 63;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraTimestamp = 0x5455;
constexpr std::uint32_t kDosFolder = 0x10;
// Also the marker value that tells readers to look in the ZIP64 field.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;

class CRecordBuilder {
public:
    void U16(std::uint32_t value) {
        m_bytes.push_back(static_cast<std::uint8_t>(value));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void U64(std::uint64_t value) {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }
    void Text(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    void Bytes(const std::vector<std::uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    [[nodiscard]] const std::vector<std::uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Any value at or above the marker, including 0xFFFFFFFF itself, is written as the marker,
// matching the `>=` tests that decide which ZIP64 values Finish writes.
std::uint32_t Clamp32(std::uint64_t value) { return value >= kMax32 ? kMax32 : static_cast<std::uint32_t>(value); }

// Local time in the DOS format (two-second steps), as ZIP readers expect;
// times before 1980 become its first day, those after 2107 its last.
std::uint32_t DosDateTime(std::time_t time) {
    std::tm local{};
    // tm_year counts from 1900, so below 80 means before 1980; a failed conversion also gives the
    // earliest value.
    if (localtime_r(&time, &local) == nullptr || local.tm_year < 80) {
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    }
    if (local.tm_year > 207) {
        // Year 127 after 1980, December 31, 23:59:58 (29 two-second steps).
        return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    }
    // Date bits: year since 1980 in bits 9-15, month 1-12 in bits 5-8, day in bits 0-4; the clock
    // halves seconds, so 59 s is stored as 29.
    const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const auto clock = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

// The extended-timestamp field with the modification time only, the same in
// the local and the central header; its time is a signed 32-bit number, so
// other times keep the DOS time alone.
std::vector<std::uint8_t> TimestampField(std::time_t time) {
    if (time < INT32_MIN || time > INT32_MAX) {
        return {};
    }
    CRecordBuilder field;
    field.U16(kExtraTimestamp);
    // Data size 5: one flag byte and the four-byte time.
    field.U16(5);
    std::vector<std::uint8_t> bytes = field.Get();
    bytes.push_back(1);  // the modification time is present
    // Going through int32 keeps times before 1970 as two's complement.
    const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(time));
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::uint32_t ExternalAttributes(std::uint32_t mode) {
    // Masks the Unix file-type bits; 0040000 is the directory type.
    const bool folder = (mode & 0170000) == 0040000;
    // Unix mode in the high 16 bits and DOS attributes in the low 16.
    return mode << 16 | (folder ? kDosFolder : 0);
}

}  // namespace

void CZipWriter::Send(std::span<const std::uint8_t> bytes) {
    m_output.Write(bytes);
    m_nOffset += bytes.size();
}

void CZipWriter::WriteLocalHeader(const CCentralRecord& record, bool zip64, bool streamed) {
    // The name length is a 16-bit field.
    if (record.m_header.m_strName.size() > kMax16) {
        throw std::length_error("entry name longer than 65535 bytes: " + record.m_header.m_strName);
    }
    std::vector<std::uint8_t> extra = TimestampField(record.m_header.m_nModified);
    if (zip64) {
        CRecordBuilder field;
        field.U16(kExtraZip64);
        // The local ZIP64 field always carries both sizes (16 bytes); a streamed entry writes
        // zeros here because its sizes follow in the descriptor.
        field.U16(16);
        field.U64(streamed ? 0 : record.m_nUncompressedSize);
        field.U64(streamed ? 0 : record.m_nCompressedSize);
        extra.insert(extra.end(), field.Get().begin(), field.Get().end());
    }
    const std::uint32_t dosTime = DosDateTime(record.m_header.m_nModified);
    CRecordBuilder header;
    header.U32(kLocalHeaderSignature);
    header.U16(zip64 ? kVersionZip64 : kVersionDefault);
    header.U16(record.m_nFlags);
    header.U16(record.m_header.m_nMethod);
    header.U32(dosTime);
    header.U32(streamed ? 0 : record.m_nCrc);
    // With ZIP64 both 32-bit sizes are the marker; a streamed entry without ZIP64 writes 0.
    header.U32(zip64 ? kMax32 : streamed ? 0 : static_cast<std::uint32_t>(record.m_nCompressedSize));
    header.U32(zip64 ? kMax32 : streamed ? 0 : static_cast<std::uint32_t>(record.m_nUncompressedSize));
    header.U16(static_cast<std::uint32_t>(record.m_header.m_strName.size()));
    header.U16(static_cast<std::uint32_t>(extra.size()));
    header.Text(record.m_header.m_strName);
    header.Bytes(extra);
    Send(header.Get());
}

void CZipWriter::AddEntry(const CZipEntryHeader& header, std::span<const std::uint8_t> data, std::uint32_t crc,
                          std::uint64_t uncompressedSize) {
    CCentralRecord record{header, IsAscii(header.m_strName) ? std::uint16_t{0} : kFlagUtf8, crc, data.size(),
                          uncompressedSize, m_nOffset};
    // Uses the same `>= kMax32` threshold as Finish, so local and central headers agree on ZIP64.
    WriteLocalHeader(record, data.size() >= kMax32 || uncompressedSize >= kMax32, false);
    Send(data);
    m_records.push_back(std::move(record));
}

void CZipWriter::BeginStreamedEntry(const CZipEntryHeader& header, bool mayNeedZip64) {
    // The data-descriptor flag tells readers that the CRC and sizes come after the data.
    CCentralRecord record{header, static_cast<std::uint16_t>(kFlagDataDescriptor | (IsAscii(header.m_strName) ? 0 : kFlagUtf8)),
                          0, 0, 0, m_nOffset};
    // One flag for the writer, valid only for the entry now streaming; EndStreamedEntry reads it.
    m_bStreamedZip64 = mayNeedZip64;
    WriteLocalHeader(record, mayNeedZip64, true);
    m_records.push_back(std::move(record));
}

void CZipWriter::WriteStreamedData(std::span<const std::uint8_t> data) {
    Send(data);
    // The compressed size is the sum of all chunks sent for this entry.
    m_records.back().m_nCompressedSize += data.size();
}

void CZipWriter::EndStreamedEntry(std::uint32_t crc, std::uint64_t uncompressedSize) {
    CCentralRecord& record = m_records.back();
    // Without ZIP64 the local header has no ZIP64 field and the descriptor has 32-bit sizes, so a
    // size that reached the marker cannot be recorded; the data has already gone out when this
    // throws.
    if (!m_bStreamedZip64 && (record.m_nCompressedSize >= kMax32 || uncompressedSize >= kMax32)) {
        throw std::length_error("entry grew beyond 4 GiB while it was written: " + record.m_header.m_strName);
    }
    record.m_nCrc = crc;
    record.m_nUncompressedSize = uncompressedSize;
    CRecordBuilder descriptor;
    descriptor.U32(kDataDescriptorSignature);
    descriptor.U32(crc);
    // Eight-byte descriptor sizes exactly when the local header announced ZIP64.
    if (m_bStreamedZip64) {
        descriptor.U64(record.m_nCompressedSize);
        descriptor.U64(uncompressedSize);
    } else {
        descriptor.U32(static_cast<std::uint32_t>(record.m_nCompressedSize));
        descriptor.U32(static_cast<std::uint32_t>(uncompressedSize));
    }
    Send(descriptor.Get());
}

void CZipWriter::Finish() {
    // The central directory starts right after the last entry's bytes.
    const std::uint64_t directoryOffset = m_nOffset;
    for (const CCentralRecord& record : m_records) {
        // ZIP64 values appear in this order, each only when its field is full.
        CRecordBuilder zip64;
        // Each test matches a Clamp32 below, so every field written as the marker has its value
        // here.
        if (record.m_nUncompressedSize >= kMax32) {
            zip64.U64(record.m_nUncompressedSize);
        }
        if (record.m_nCompressedSize >= kMax32) {
            zip64.U64(record.m_nCompressedSize);
        }
        if (record.m_nLocalHeaderOffset >= kMax32) {
            zip64.U64(record.m_nLocalHeaderOffset);
        }
        std::vector<std::uint8_t> extra = TimestampField(record.m_header.m_nModified);
        if (!zip64.Get().empty()) {
            CRecordBuilder field;
            field.U16(kExtraZip64);
            field.U16(static_cast<std::uint32_t>(zip64.Get().size()));
            field.Bytes(zip64.Get());
            extra.insert(extra.end(), field.Get().begin(), field.Get().end());
        }
        CRecordBuilder header;
        header.U32(kCentralHeaderSignature);
        header.U16(kMadeByUnix);
        // Version 45 is needed only by records that carry ZIP64 values.
        header.U16(zip64.Get().empty() ? kVersionDefault : kVersionZip64);
        header.U16(record.m_nFlags);
        header.U16(record.m_header.m_nMethod);
        header.U32(DosDateTime(record.m_header.m_nModified));
        header.U32(record.m_nCrc);
        header.U32(Clamp32(record.m_nCompressedSize));
        header.U32(Clamp32(record.m_nUncompressedSize));
        header.U16(static_cast<std::uint32_t>(record.m_header.m_strName.size()));
        header.U16(static_cast<std::uint32_t>(extra.size()));
        header.U16(0);  // comment
        header.U16(0);  // disk
        header.U16(0);  // internal attributes
        header.U32(ExternalAttributes(record.m_header.m_nMode));
        header.U32(Clamp32(record.m_nLocalHeaderOffset));
        header.Text(record.m_header.m_strName);
        header.Bytes(extra);
        Send(header.Get());
    }
    // All the central headers just sent.
    const std::uint64_t directorySize = m_nOffset - directoryOffset;
    const std::uint64_t count = m_records.size();
    // A ZIP64 end record and locator are needed when the count fills its 16-bit field or the size
    // or offset fills 32 bits.
    if (count >= kMax16 || directorySize >= kMax32 || directoryOffset >= kMax32) {
        const std::uint64_t zip64EndOffset = m_nOffset;
        CRecordBuilder end;
        end.U32(kZip64EndSignature);
        // Bytes after the signature and this field: 2+2+4+4+8+8+8+8 = 44.
        end.U64(44);  // size of the rest of this record
        end.U16(kMadeByUnix);
        end.U16(kVersionZip64);
        end.U32(0);  // this disk
        end.U32(0);  // disk of the directory
        end.U64(count);
        end.U64(count);
        end.U64(directorySize);
        end.U64(directoryOffset);
        // The locator follows immediately and points back to the ZIP64 end record, whose offset
        // was taken before anything was sent.
        end.U32(kZip64LocatorSignature);
        end.U32(0);
        end.U64(zip64EndOffset);
        end.U32(1);  // total disks
        Send(end.Get());
    }
    CRecordBuilder end;
    end.U32(kEndSignature);
    end.U16(0);
    end.U16(0);
    // The marker 0xFFFF sends readers to the ZIP64 count.
    end.U16(count >= kMax16 ? kMax16 : static_cast<std::uint32_t>(count));
    end.U16(count >= kMax16 ? kMax16 : static_cast<std::uint32_t>(count));
    end.U32(Clamp32(directorySize));
    end.U32(Clamp32(directoryOffset));
    end.U16(0);  // comment
    Send(end.Get());
}
