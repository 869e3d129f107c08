#include "ZipReader.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "TextEncoding.h"
#include "ZipFormat.h"

using namespace ZipFormat;

namespace {

// The end record is the last record of the archive, followed at most by a
// comment of up to 65,535 bytes.
constexpr std::size_t kEndRecordSearchSize = kEndRecordSize + kMaxCommentLength;

// Entry data of a decrypted payload is decrypted in pieces of this size.
constexpr std::uint64_t kDecryptSlice = std::uint64_t{256} << 10;

bool InBounds(std::size_t size, std::uint64_t offset, std::uint64_t count) {
    return offset <= size && count <= size - offset;
}

// The data of the first extra field with this tag; a malformed extra block
// ends the search, as if the field were not there.
std::optional<std::span<const std::uint8_t>> FindExtraField(std::span<const std::uint8_t> extra,
                                                            std::uint16_t tag) {
    std::size_t pos = 0;
    while (extra.size() - pos >= 4) {
        const std::uint16_t fieldTag = Read16(extra, pos);
        const std::uint16_t fieldLength = Read16(extra, pos + 2);
        pos += 4;
        if (fieldLength > extra.size() - pos) {
            break;
        }
        if (fieldTag == tag) {
            return extra.subspan(pos, fieldLength);
        }
        pos += fieldLength;
    }
    return std::nullopt;
}

// Reads the next 64-bit value of a ZIP64 extra field into `value`; the
// field holds only the values whose 32-bit field carries the sentinel.
class CZip64FieldReader {
public:
    explicit CZip64FieldReader(std::span<const std::uint8_t> field) : m_field(field) {}

    bool Replace(std::uint64_t& value) {
        if (m_field.size() - m_nPosition < 8) {
            return false;
        }
        value = Read64(m_field, m_nPosition);
        m_nPosition += 8;
        return true;
    }

private:
    std::span<const std::uint8_t> m_field;
    std::size_t m_nPosition = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::span<const std::uint8_t> text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::uint8_t lead = text[pos];
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xbf;
        if (lead < 0x80) {
            ++pos;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (text.size() - pos < length || text[pos + 1] < low || text[pos + 1] > high) {
            return false;
        }
        for (std::size_t i = 2; i < length; ++i) {
            if (text[pos + i] < 0x80 || text[pos + i] > 0xbf) {
                return false;
            }
        }
        pos += length;
    }
    return true;
}

std::int64_t DosDateTimeToLocal(std::uint16_t dosDate, std::uint16_t dosTime) {
    std::tm local{};
    local.tm_year = ((dosDate >> 9) & 0x7f) + 80;
    local.tm_mon = ((dosDate >> 5) & 0x0f) - 1;
    local.tm_mday = dosDate & 0x1f;
    local.tm_hour = (dosTime >> 11) & 0x1f;
    local.tm_min = (dosTime >> 5) & 0x3f;
    local.tm_sec = (dosTime & 0x1f) * 2;
    local.tm_isdst = -1;
    const std::time_t result = std::mktime(&local);
    return result == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(result);
}

// Whether a large deflated entry may be decoded in one call straight into
// its output: its compressed data must lie in the payload as it is (a
// decrypted payload would need a copy of it), and its size must be one that
// deflate can reach from that data (at most 1,032 bytes for each compressed
// byte), so that a forged size never reserves more than the data can fill.
bool DecodableInPlace(const CPayloadView& payload, std::uint64_t compressedSize, std::uint64_t size) {
    constexpr std::uint64_t kMaxDeflateRatio = 1032;
    return !payload.IsEncrypted() && compressedSize != 0 && size / kMaxDeflateRatio <= compressedSize &&
           size <= std::numeric_limits<std::size_t>::max();
}

}  // namespace

void CZipReader::Open(const CPayloadView& payload) {
    Close();
    m_payload = payload;
    try {
        ReadCentralDirectory(ReadEndRecord());
    } catch (...) {
        Close();
        throw;
    }
    m_bOpen = true;
}

void CZipReader::Close() {
    m_payload = {};
    m_directory = {};
    m_nDirectoryStart = 0;
    m_directoryBuffer = {};
    m_scratch.m_recordBuffer = {};
    m_scratch.m_dataBuffer = {};
    m_outputBuffer = {};
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_nPrefixSize = 0;
    m_bOpen = false;
}

std::span<const std::uint8_t> CZipReader::Bytes(std::uint64_t offset, std::uint64_t count) const {
    // Entries point only into the directory; anything else is a fault of ours.
    if (offset < m_nDirectoryStart || !InBounds(m_directory.size(), offset - m_nDirectoryStart, count)) {
        ThrowZipException(CZipException::BadArchive, "record outside the central directory");
    }
    return m_directory.subspan(static_cast<std::size_t>(offset - m_nDirectoryStart), static_cast<std::size_t>(count));
}

std::span<const std::uint8_t> CZipReader::ReadPayload(std::uint64_t offset, std::uint64_t count,
                                                      std::vector<std::uint8_t>& buffer) const {
    if (!InBounds(m_payload.size(), offset, count)) {
        ThrowZipException(CZipException::BadArchive, "record past the end of the archive");
    }
    return m_payload.Read(static_cast<std::size_t>(offset), static_cast<std::size_t>(count), buffer);
}

std::uint32_t CZipReader::ReadSignature(std::uint64_t offset) const {
    std::vector<std::uint8_t> buffer;
    return Read32(ReadPayload(offset, 4, buffer), 0);
}

CZipReader::CEndRecord CZipReader::ReadEndRecord() const {
    const std::size_t size = m_payload.size();
    if (size < kEndRecordSize) {
        ThrowZipException(CZipException::NoEndRecord, "archive too short for an end record");
    }
    const std::size_t lowest = size > kEndRecordSearchSize ? size - kEndRecordSearchSize : 0;
    // Offsets in `tail` count from `lowest`.
    const auto tail = ReadPayload(lowest, size - lowest, m_scratch.m_recordBuffer);
    std::optional<std::size_t> found;
    for (std::size_t pos = tail.size() - kEndRecordSize;; --pos) {
        if (Read32(tail, pos) == kEndRecordSignature && Read16(tail, pos + 20) <= tail.size() - pos - kEndRecordSize) {
            found = pos;
            break;
        }
        if (pos == 0) {
            break;
        }
    }
    if (!found) {
        ThrowZipException(CZipException::NoEndRecord, "no end-of-central-directory record");
    }
    const auto record = tail.subspan(*found, kEndRecordSize);
    const std::size_t pos = lowest + *found;
    CEndRecord end;
    end.m_nEntryCount = Read16(record, 10);
    end.m_nDirectorySize = Read32(record, 12);
    end.m_nDirectoryOffset = Read32(record, 16);
    end.m_nDirectoryLimit = pos;
    const bool singleVolume =
        Read16(record, 4) == 0 && Read16(record, 6) == 0 && Read16(record, 8) == end.m_nEntryCount;

    std::vector<std::uint8_t> locatorBuffer;
    if (pos >= kZip64LocatorSize &&
        Read32(ReadPayload(pos - kZip64LocatorSize, 4, locatorBuffer), 0) == kZip64LocatorSignature) {
        ReadZip64EndRecord(pos - kZip64LocatorSize, end);
    } else if (!singleVolume) {
        ThrowZipException(CZipException::MultiVolume, "multi-volume archives are not supported");
    }
    return end;
}

void CZipReader::ReadZip64EndRecord(std::size_t locatorOffset, CEndRecord& end) const {
    const auto locator = ReadPayload(locatorOffset, kZip64LocatorSize, m_scratch.m_recordBuffer);
    const std::uint32_t recordDisk = Read32(locator, 4);
    std::uint64_t recordOffset = Read64(locator, 8);
    const std::uint32_t diskCount = Read32(locator, 16);
    if (recordDisk != 0 || diskCount > 1) {
        ThrowZipException(CZipException::MultiVolume, "multi-volume archives are not supported");
    }
    // An archive appended to other data counts its offsets from its own
    // start; its ZIP64 end record then lies right before the locator.
    const std::size_t adjacent = locatorOffset >= kZip64EndRecordSize ? locatorOffset - kZip64EndRecordSize : 0;
    const bool atStatedOffset = recordOffset <= adjacent && ReadSignature(recordOffset) == kZip64EndRecordSignature;
    if (!atStatedOffset && recordOffset < adjacent && ReadSignature(adjacent) == kZip64EndRecordSignature) {
        recordOffset = adjacent;
    }
    if (recordOffset > locatorOffset || locatorOffset - recordOffset < kZip64EndRecordSize) {
        ThrowZipException(CZipException::BadArchive, "bad ZIP64 end-of-central-directory record");
    }
    const auto record = ReadPayload(recordOffset, kZip64EndRecordSize, m_scratch.m_recordBuffer);
    if (Read32(record, 0) != kZip64EndRecordSignature) {
        ThrowZipException(CZipException::BadArchive, "bad ZIP64 end-of-central-directory record");
    }
    const std::uint64_t entriesOnDisk = Read64(record, 24);
    end.m_nEntryCount = Read64(record, 32);
    end.m_nDirectorySize = Read64(record, 40);
    end.m_nDirectoryOffset = Read64(record, 48);
    end.m_nDirectoryLimit = static_cast<std::size_t>(recordOffset);
    if (Read32(record, 16) != 0 || Read32(record, 20) != 0 || entriesOnDisk != end.m_nEntryCount) {
        ThrowZipException(CZipException::MultiVolume, "multi-volume archives are not supported");
    }
}

void CZipReader::FindPrefix(CEndRecord& end) {
    // Offsets of an archive that was appended to other data (a program, as
    // in self-extracting archives of other tools) without being adjusted
    // count from the archive's own start. Its central directory still ends
    // where the end record begins, which tells the size of what is in front.
    if (end.m_nEntryCount == 0 || end.m_nDirectorySize > end.m_nDirectoryLimit) {
        return;
    }
    const std::uint64_t actualStart = end.m_nDirectoryLimit - end.m_nDirectorySize;
    const auto holdsDirectory = [&](std::uint64_t offset) {
        return InBounds(end.m_nDirectoryLimit, offset, kCentralHeaderSize) &&
               ReadSignature(offset) == kCentralHeaderSignature;
    };
    if (actualStart > end.m_nDirectoryOffset && !holdsDirectory(end.m_nDirectoryOffset) &&
        holdsDirectory(actualStart)) {
        m_nPrefixSize = actualStart - end.m_nDirectoryOffset;
        end.m_nDirectoryOffset = actualStart;
    }
}

void CZipReader::ReadCentralDirectory(CEndRecord end) {
    FindPrefix(end);
    if (!InBounds(end.m_nDirectoryLimit, end.m_nDirectoryOffset, end.m_nDirectorySize)) {
        ThrowZipException(CZipException::BadArchive, "central directory outside the archive");
    }
    // Bounds the allocation below by the bytes actually present.
    if (end.m_nEntryCount > end.m_nDirectorySize / kCentralHeaderSize) {
        ThrowZipException(CZipException::BadArchive, "entry count larger than the central directory");
    }
    // Names and extra fields are read from the directory for as long as the
    // reader is open: a decrypted payload keeps this one part decrypted.
    m_directory = ReadPayload(end.m_nDirectoryOffset, end.m_nDirectorySize, m_directoryBuffer);
    m_nDirectoryStart = static_cast<std::size_t>(end.m_nDirectoryOffset);
    const auto directory = m_directory;
    const auto directoryStart = m_nDirectoryStart;
    m_entries.reserve(static_cast<std::size_t>(end.m_nEntryCount));

    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < end.m_nEntryCount; ++i) {
        if (directory.size() - pos < kCentralHeaderSize || Read32(directory, pos) != kCentralHeaderSignature) {
            ThrowZipException(CZipException::BadArchive, "bad central-directory record");
        }
        CEntry entry;
        entry.m_nMadeBy = Read16(directory, pos + 4);
        entry.m_nFlags = Read16(directory, pos + 8);
        entry.m_nMethod = Read16(directory, pos + 10);
        entry.m_nDosTime = Read16(directory, pos + 12);
        entry.m_nDosDate = Read16(directory, pos + 14);
        entry.m_nCrc = Read32(directory, pos + 16);
        entry.m_nCompressedSize = Read32(directory, pos + 20);
        entry.m_nUncompressedSize = Read32(directory, pos + 24);
        entry.m_nNameLength = Read16(directory, pos + 28);
        entry.m_nExtraLength = Read16(directory, pos + 30);
        const std::uint16_t commentLength = Read16(directory, pos + 32);
        entry.m_nExternalAttributes = Read32(directory, pos + 38);
        entry.m_nLocalHeaderOffset = Read32(directory, pos + 42);

        const std::size_t recordSize =
            kCentralHeaderSize + std::size_t{entry.m_nNameLength} + entry.m_nExtraLength + commentLength;
        if (directory.size() - pos < recordSize) {
            ThrowZipException(CZipException::BadArchive, "central-directory record past the directory's end");
        }
        entry.m_nNameOffset = directoryStart + pos + kCentralHeaderSize;
        entry.m_nExtraOffset = entry.m_nNameOffset + entry.m_nNameLength;

        const bool zip64Needed = entry.m_nUncompressedSize == kMax32 || entry.m_nCompressedSize == kMax32 ||
                                 entry.m_nLocalHeaderOffset == kMax32;
        if (zip64Needed) {
            const auto field = FindExtraField(Bytes(entry.m_nExtraOffset, entry.m_nExtraLength), kExtraZip64);
            CZip64FieldReader reader(field.value_or(std::span<const std::uint8_t>{}));
            if ((entry.m_nUncompressedSize == kMax32 && !reader.Replace(entry.m_nUncompressedSize)) ||
                (entry.m_nCompressedSize == kMax32 && !reader.Replace(entry.m_nCompressedSize)) ||
                (entry.m_nLocalHeaderOffset == kMax32 && !reader.Replace(entry.m_nLocalHeaderOffset))) {
                ThrowZipException(CZipException::BadArchive, "missing ZIP64 extended information");
            }
        }
        // A sum that would wrap stays out of bounds, for LocateData to refuse.
        entry.m_nLocalHeaderOffset = entry.m_nLocalHeaderOffset > kMax64 - m_nPrefixSize
                                         ? kMax64
                                         : entry.m_nLocalHeaderOffset + m_nPrefixSize;
        m_entries.push_back(entry);
        pos += recordSize;
    }
}

std::string CZipReader::DecodeName(const CEntry& entry, bool* pBackslash) const {
    const auto stored = Bytes(entry.m_nNameOffset, entry.m_nNameLength);
    // Info-ZIP's Unicode Path field: version 1, CRC-32 of the stored name
    // it stands for, the UTF-8 name. A CRC that does not match means the
    // stored name was changed by a tool that did not know the field.
    const auto unicodePath = FindExtraField(Bytes(entry.m_nExtraOffset, entry.m_nExtraLength), kExtraUnicodePath);
    std::string name;
    if ((entry.m_nFlags & kFlagUtf8) != 0) {
        name.assign(stored.begin(), stored.end());
    } else if (unicodePath && unicodePath->size() >= 5 && (*unicodePath)[0] == 1 &&
               Read32(*unicodePath, 1) == Crc32(0, stored)) {
        name.assign(unicodePath->begin() + 5, unicodePath->end());
    } else if ((entry.m_nMadeBy >> 8) == kHostUnix && IsValidUtf8(stored)) {
        // Info-ZIP zip on Unix stores names in the writer's own encoding,
        // UTF-8 nowadays, without the flag; code page 437 would turn every
        // such name into mojibake.
        name.assign(stored.begin(), stored.end());
    } else {
        name = ConvertOemToSystem(std::string(stored.begin(), stored.end()));
    }
    if (pBackslash != nullptr) {
        *pBackslash = name.find('\\') != std::string::npos;
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool CZipReader::GetEntryInfo(std::uint64_t index, CZipEntryInfo& info) const {
    if (!m_bOpen || index >= m_entries.size()) {
        return false;
    }
    const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
    info.m_strName = DecodeName(entry, &info.m_bBackslashInName);
    info.m_bDirectory = IsDirectoryEntry(entry, info.m_strName);
    info.m_bEncrypted = (entry.m_nFlags & (kFlagEncrypted | kFlagStrongEncryption)) != 0;

    // Modes as Info-ZIP unzip gives them under umask 022.
    const std::uint8_t host = static_cast<std::uint8_t>(entry.m_nMadeBy >> 8);
    const std::uint32_t unixMode = entry.m_nExternalAttributes >> 16;
    const std::uint32_t unixType = unixMode & kUnixTypeMask;
    const bool readOnly = (entry.m_nExternalAttributes & kDosReadOnly) != 0;
    bool storedMode = false;
    if (host == kHostUnix) {
        // Writers that record no mode leave 0, which would make a file
        // that no one may read: that counts as no mode at all.
        storedMode = unixMode != 0;
    } else if (host == kHostFat) {
        // Some Unix tools mark their entries as made on MS-DOS but store a
        // Unix mode as well; it counts when its owner bits agree with the
        // MS-DOS attributes and the entry is writable or a directory.
        const std::uint32_t dosBits = (readOnly ? 0U : 2U) | (info.m_bDirectory ? 1U : 0U);
        storedMode = (dosBits & 2U) != 0 && (unixMode & 0700) == (0400 | dosBits << 6);
    }
    // A directory whose stored type is another kind's: its mode is not one for a folder.
    if (storedMode && info.m_bDirectory && unixType != 0 && unixType != kUnixDirectory) {
        storedMode = false;
    }
    info.m_bSymlink = !info.m_bDirectory && host == kHostUnix && unixType == kUnixSymlink;
    info.m_bUnixMode = storedMode;
    if (storedMode) {
        info.m_nMode = unixMode & kUnixPermissionMask;
    } else {
        info.m_nMode = info.m_bDirectory ? 0755 : 0644;
    }
    if (readOnly) {
        info.m_nMode &= ~std::uint32_t{0222};
    }

    info.m_nLastWriteTime = DosDateTimeToLocal(entry.m_nDosDate, entry.m_nDosTime);
    const auto timestamp = FindExtraField(Bytes(entry.m_nExtraOffset, entry.m_nExtraLength), kExtraTimestamp);
    if (timestamp && timestamp->size() >= 5 && ((*timestamp)[0] & 0x01) != 0) {
        info.m_nLastWriteTime = static_cast<std::int32_t>(Read32(*timestamp, 1));
    }

    info.m_nCompressedSize = entry.m_nCompressedSize;
    info.m_nUncompressedSize = entry.m_nUncompressedSize;
    info.m_nMethod = entry.m_nMethod;
    info.m_nCrc = entry.m_nCrc;
    info.m_nExternalAttributes = entry.m_nExternalAttributes;
    return true;
}

bool CZipReader::IsDirectory(std::uint64_t index) const {
    if (!m_bOpen || index >= m_entries.size()) {
        return false;
    }
    const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
    return IsDirectoryEntry(entry, DecodeName(entry));
}

bool CZipReader::IsDirectoryEntry(const CEntry& entry, const std::string& name) {
    // The format marks a directory by the "/" that ends its name; many
    // writers (Java's among them) set no attribute for it at all.
    const std::uint32_t unixMode = entry.m_nExternalAttributes >> 16;
    return (!name.empty() && name.back() == '/') || (entry.m_nExternalAttributes & kDosDirectory) != 0 ||
           ((entry.m_nMadeBy >> 8) == kHostUnix && (unixMode & kUnixTypeMask) == kUnixDirectory);
}

std::uint64_t CZipReader::LocateData(const CEntry& entry, CDecodeScratch& scratch) const {
    const std::uint64_t offset = entry.m_nLocalHeaderOffset;
    if (!InBounds(m_payload.size(), offset, kLocalHeaderSize)) {
        ThrowZipException(CZipException::BadLocalHeader, "local header outside the archive");
    }
    std::uint8_t header[kLocalHeaderSize];
    const auto stored = ReadPayload(offset, kLocalHeaderSize, scratch.m_recordBuffer);
    std::copy(stored.begin(), stored.end(), header);
    const std::uint16_t nameLength = Read16(header, 26);
    const std::uint16_t extraLength = Read16(header, 28);
    if (Read32(header, 0) != kLocalHeaderSignature || Read16(header, 8) != entry.m_nMethod ||
        nameLength != entry.m_nNameLength) {
        ThrowZipException(CZipException::BadLocalHeader, "local header disagrees with the central directory");
    }
    const std::uint64_t dataStart = offset + kLocalHeaderSize + nameLength + extraLength;
    if (!InBounds(m_payload.size(), offset + kLocalHeaderSize + nameLength, extraLength)) {
        ThrowZipException(CZipException::BadLocalHeader, "local header past the end of the archive");
    }

    if ((entry.m_nFlags & kFlagDataDescriptor) == 0) {
        std::uint64_t compressedSize = Read32(header, 18);
        std::uint64_t uncompressedSize = Read32(header, 22);
        if (compressedSize == kMax32 || uncompressedSize == kMax32) {
            const auto field =
                FindExtraField(ReadPayload(offset + kLocalHeaderSize + nameLength, extraLength, scratch.m_recordBuffer),
                               kExtraZip64);
            CZip64FieldReader reader(field.value_or(std::span<const std::uint8_t>{}));
            if ((uncompressedSize == kMax32 && !reader.Replace(uncompressedSize)) ||
                (compressedSize == kMax32 && !reader.Replace(compressedSize))) {
                ThrowZipException(CZipException::BadLocalHeader, "local header lacks its ZIP64 sizes");
            }
        }
        if (Read32(header, 14) != entry.m_nCrc || compressedSize != entry.m_nCompressedSize ||
            uncompressedSize != entry.m_nUncompressedSize) {
            ThrowZipException(CZipException::BadLocalHeader,
                              "local header's CRC or sizes disagree with the central directory");
        }
    }
    return dataStart;
}

void CZipReader::CheckDataDescriptor(const CEntry& entry, std::uint64_t dataEnd, CDecodeScratch& scratch) const {
    // The descriptor may or may not start with its signature, and carries
    // 32-bit sizes or, for ZIP64 entries, 64-bit ones. Any reading that
    // agrees with the central directory is the descriptor.
    const std::size_t size = m_payload.size();
    for (const bool signed_ : {true, false}) {
        std::uint64_t pos = dataEnd;
        if (signed_) {
            if (!InBounds(size, pos, 4) || Read32(ReadPayload(pos, 4, scratch.m_recordBuffer), 0) != kDataDescriptorSignature) {
                continue;
            }
            pos += 4;
        }
        for (const bool wide : {false, true}) {
            if (!InBounds(size, pos, wide ? 20 : 12)) {
                continue;
            }
            const auto fields = ReadPayload(pos, wide ? 20 : 12, scratch.m_recordBuffer);
            const std::uint64_t compressedSize = wide ? Read64(fields, 4) : Read32(fields, 4);
            const std::uint64_t uncompressedSize = wide ? Read64(fields, 12) : Read32(fields, 8);
            if (Read32(fields, 0) == entry.m_nCrc && compressedSize == entry.m_nCompressedSize &&
                uncompressedSize == entry.m_nUncompressedSize) {
                return;
            }
        }
    }
    ThrowZipException(CZipException::BadDataDescriptor, "data descriptor disagrees with the central directory");
}

bool CZipReader::Extract(std::uint64_t index, const DataSink& sink) const {
    class CFunctionSink : public IEntrySink {
    public:
        explicit CFunctionSink(const DataSink& function) : m_function(function) {}
        void Write(std::span<const std::uint8_t> chunk) override { m_function(chunk); }

    private:
        const DataSink& m_function;
    };
    CFunctionSink functionSink(sink);
    return Extract(index, functionSink);
}

CWholeInflater& CZipReader::CDecodeScratch::Inflater() {
    if (!m_pInflater) {
        m_pInflater = std::make_unique<CWholeInflater>();
    }
    return *m_pInflater;
}

void CZipReader::InflateStreaming(std::uint64_t dataStart, std::uint64_t dataSize,
                                  const std::function<void(std::span<const std::uint8_t>)>& deliver) const {
    // A plain payload is read in place in one piece; a decrypted one in
    // pieces of bounded size. The decoder's output is gathered into pieces of
    // kBufferSize for the sink.
    const std::uint64_t slice = m_payload.IsEncrypted() ? kDecryptSlice : dataSize;
    std::uint64_t consumed = 0;
    m_outputBuffer.resize(kBufferSize);
    std::size_t gathered = 0;
    CStreamInflater inflater;
    inflater.Inflate(
        [&]() -> std::span<const std::uint8_t> {
            if (consumed == dataSize) {
                return {};
            }
            const auto input =
                ReadPayload(dataStart + consumed, std::min(slice, dataSize - consumed), m_scratch.m_dataBuffer);
            consumed += input.size();
            return input;
        },
        [&](std::span<const std::uint8_t> piece) {
            while (!piece.empty()) {
                const std::size_t count = std::min(piece.size(), kBufferSize - gathered);
                std::copy_n(piece.begin(), count, m_outputBuffer.begin() + static_cast<std::ptrdiff_t>(gathered));
                gathered += count;
                piece = piece.subspan(count);
                if (gathered == kBufferSize) {
                    deliver(m_outputBuffer);
                    gathered = 0;
                }
            }
        });
    if (gathered != 0) {
        deliver(std::span<const std::uint8_t>(m_outputBuffer).first(gathered));
    }
}

std::uint64_t CZipReader::CheckedDataStart(const CEntry& entry, CDecodeScratch& scratch) const {
    if ((entry.m_nFlags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
        ThrowZipException(CZipException::Encrypted, "encrypted entries are not supported");
    }
    if (entry.m_nMethod != kMethodStored && entry.m_nMethod != kMethodDeflated) {
        throw CZipException(CZipException::UnsupportedMethod,
                            "unsupported compression method " + std::to_string(entry.m_nMethod));
    }
    const std::uint64_t dataStart = LocateData(entry, scratch);
    if (!InBounds(m_payload.size(), dataStart, entry.m_nCompressedSize)) {
        ThrowZipException(CZipException::BadData, "entry data past the end of the archive");
    }
    if ((entry.m_nFlags & kFlagDataDescriptor) != 0) {
        CheckDataDescriptor(entry, dataStart + entry.m_nCompressedSize, scratch);
    }
    return dataStart;
}

bool CZipReader::IsWholeEntry(const CEntry& entry) const {
    // From a decrypted payload the compressed data is decrypted whole first,
    // so it must be small as well.
    return (entry.m_nFlags & (kFlagEncrypted | kFlagStrongEncryption)) == 0 && entry.m_nMethod == kMethodDeflated &&
           entry.m_nUncompressedSize <= kWholeEntryLimit &&
           (!m_payload.IsEncrypted() || entry.m_nCompressedSize <= kWholeEntryLimit);
}

std::optional<std::size_t> CZipReader::GetWholeEntrySize(std::uint64_t index) const {
    if (!m_bOpen || index >= m_entries.size() || !IsWholeEntry(m_entries[static_cast<std::size_t>(index)])) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(m_entries[static_cast<std::size_t>(index)].m_nUncompressedSize);
}

std::uint32_t CZipReader::DecodeWhole(std::uint64_t index, CDecodeScratch& scratch,
                                     std::span<std::uint8_t> output) const {
    const std::optional<std::size_t> size = GetWholeEntrySize(index);
    if (!size || output.size() != *size) {
        ThrowZipException(CZipException::BadArchive, "no entry of this size to decode whole");
    }
    const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
    const std::uint64_t dataStart = CheckedDataStart(entry, scratch);
    scratch.Inflater().Inflate(ReadPayload(dataStart, entry.m_nCompressedSize, scratch.m_dataBuffer), output);
    return Crc32(0, output);
}

bool CZipReader::DeliverWhole(std::uint64_t index, std::span<const std::uint8_t> data, std::uint32_t crc,
                              IEntrySink& sink) const {
    if (!m_bOpen || index >= m_entries.size()) {
        return false;
    }
    sink.Write(data);
    if (crc != m_entries[static_cast<std::size_t>(index)].m_nCrc) {
        ThrowZipException(CZipException::BadCrc, "CRC-32 mismatch");
    }
    return true;
}

bool CZipReader::Extract(std::uint64_t index, IEntrySink& sink) const {
    if (!m_bOpen || index >= m_entries.size()) {
        return false;
    }
    const CEntry& entry = m_entries[static_cast<std::size_t>(index)];
    if (IsWholeEntry(entry)) {
        // Small enough to decode in one call into the reader's own buffer,
        // which only grows, so that it is not cleared for every entry.
        const auto size = static_cast<std::size_t>(entry.m_nUncompressedSize);
        m_outputBuffer.resize(std::max(m_outputBuffer.size(), size));
        const auto output = std::span(m_outputBuffer).first(size);
        return DeliverWhole(index, output, DecodeWhole(index, m_scratch, output), sink);
    }
    const std::uint64_t dataStart = CheckedDataStart(entry, m_scratch);
    const std::uint64_t dataSize = entry.m_nCompressedSize;
    const std::uint64_t size = entry.m_nUncompressedSize;

    std::uint32_t crc = 0;
    std::uint64_t produced = 0;
    const auto deliver = [&](std::span<const std::uint8_t> chunk) {
        if (chunk.size() > size - produced) {
            ThrowZipException(CZipException::BadData, "entry data longer than its size");
        }
        produced += chunk.size();
        crc = Crc32(crc, chunk);
        sink.Write(chunk);
    };

    if (entry.m_nMethod == kMethodStored) {
        if (dataSize != size) {
            ThrowZipException(CZipException::BadData, "stored entry with differing sizes");
        }
        for (std::uint64_t pos = 0; pos < dataSize; pos += kBufferSize) {
            deliver(ReadPayload(dataStart + pos, std::min<std::uint64_t>(kBufferSize, dataSize - pos),
                                m_scratch.m_dataBuffer));
        }
    } else if (DecodableInPlace(m_payload, dataSize, size) &&
               sink.FillWhole(size, [&inflater = m_scratch.Inflater(),
                                     input = ReadPayload(dataStart, dataSize, m_scratch.m_dataBuffer),
                                     &crc](std::span<std::uint8_t> whole) {
                   // A large entry of a plain payload, decoded straight into
                   // the output: libdeflate's loop and the CRC's, which hold
                   // nothing to destroy if they are stopped.
                   inflater.Inflate(input, whole);
                   crc = Crc32(0, whole);
               })) {
        produced = size;
    } else {
        InflateStreaming(dataStart, dataSize, deliver);
    }
    if (produced != size) {
        ThrowZipException(CZipException::BadData, "entry data shorter than its size");
    }
    if (crc != entry.m_nCrc) {
        ThrowZipException(CZipException::BadCrc, "CRC-32 mismatch");
    }
    return true;
}

std::string CZipReader::ReadSymlinkTarget(std::uint64_t index) const {
    CZipEntryInfo info;
    if (!GetEntryInfo(index, info)) {
        ThrowZipException(CZipException::BadArchive, "no such entry");
    }
    if (info.m_nUncompressedSize > kMaxSymlinkTarget) {
        ThrowZipException(CZipException::BadData, "symbolic link target too long");
    }
    std::string target;
    Extract(index, [&](std::span<const std::uint8_t> chunk) { target.append(chunk.begin(), chunk.end()); });
    return target;
}
