/*
 * Parses and checks a PE image held in a byte span. The constructor walks the DOS header, the PE
 * signature, the COFF header, the optional header and then the section table, using Require to
 * throw CPeFormatError on any field that is out of bounds or any layout that is not contiguous.
 * The offsets and the section list it records serve GetDataDirectory, GetDataDirectoryOffset and
 * BytesAt, whose spans point into the given bytes. The little-endian readers check bounds before
 * reading, and the writers use vector::at. CPeChecksum sums a byte stream fed in pieces, skipping
 * the checksum field.
 */
#include "PeImage.h"

namespace {
constexpr std::uint16_t kDosMagic = 0x5a4d;          // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;   // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::size_t kCoffHeaderSize = 20;

void Require(bool condition, const char* what) {
    if (!condition) {
        throw CPeFormatError(what);
    }
}

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Expects a nonzero alignment; for example, AlignUp(0x400, 0x1000) is 0x1000.
std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }
}  // namespace

std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Testing `offset <= size` first keeps `size - offset` from wrapping.
    Require(offset <= bytes.size() && bytes.size() - offset >= 2, "a header lies beyond the end of the file");
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadLe16(bytes, offset) | (static_cast<std::uint32_t>(ReadLe16(bytes, offset + 2)) << 16);
}

void WriteLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    // at() throws std::out_of_range instead of writing past the end.
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void WriteLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    WriteLe16(bytes, offset, static_cast<std::uint16_t>(value));
    WriteLe16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

CPeImage::CPeImage(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {
    // 0x40 covers the DOS header, whose field at 0x3c gives the PE signature offset.
    Require(bytes.size() >= 0x40 && ReadLe16(bytes, 0) == kDosMagic, "not a Windows program (no MZ header)");
    m_nCoffOffset = ReadLe32(bytes, 0x3c);
    Require(m_nCoffOffset <= bytes.size() && ReadLe32(bytes, m_nCoffOffset) == kPeSignature,
            "not a Windows program (no PE header)");
    m_nCoffOffset += 4;
    // NumberOfSections is at +2 and SizeOfOptionalHeader at +16 of the COFF header.
    const std::uint16_t sectionCount = ReadLe16(bytes, m_nCoffOffset + 2);
    const std::uint16_t optionalSize = ReadLe16(bytes, m_nCoffOffset + 16);
    m_nOptionalOffset = m_nCoffOffset + kCoffHeaderSize;
    m_nSectionTableOffset = m_nOptionalOffset + optionalSize;

    const std::uint16_t magic = ReadLe16(bytes, m_nOptionalOffset);
    Require(magic == kPe32Magic || magic == kPe32PlusMagic, "unknown optional header");
    m_bPe32Plus = magic == kPe32PlusMagic;
    // NumberOfRvaAndSizes is at 92 in PE32 and at 108 in PE32+, where four stack and heap fields
    // grow to eight bytes.
    const std::size_t directoryCountOffset = m_nOptionalOffset + (m_bPe32Plus ? 108 : 92);
    // The +4 keeps the count field itself inside the declared optional header.
    Require(directoryCountOffset + 4 <= m_nSectionTableOffset, "optional header too short");
    m_nSectionAlignment = ReadLe32(bytes, m_nOptionalOffset + 32);
    m_nFileAlignment = ReadLe32(bytes, m_nOptionalOffset + 36);
    m_nSizeOfImage = ReadLe32(bytes, GetSizeOfImageOffset());
    m_nSizeOfHeaders = ReadLe32(bytes, m_nOptionalOffset + 60);
    m_nDataDirectoryCount = ReadLe32(bytes, directoryCountOffset);
    // Dividing the room rather than multiplying the count avoids overflow; the directories start
    // right after the count field.
    Require(m_nDataDirectoryCount <= (m_nSectionTableOffset - directoryCountOffset - 4) / PeFormat::kDataDirectorySize,
            "data directories overrun the optional header");
    Require(IsPowerOfTwo(m_nFileAlignment) && m_nFileAlignment >= PeFormat::kMinFileAlignment &&
                m_nFileAlignment <= PeFormat::kMaxFileAlignment,
            "the file alignment is not a power of two from 512 bytes to 64 KiB");
    Require(IsPowerOfTwo(m_nSectionAlignment) && m_nSectionAlignment >= PeFormat::kPageSize &&
                m_nSectionAlignment >= m_nFileAlignment && m_nSectionAlignment <= PeFormat::kMaxSectionAlignment,
            "the section alignment is not a power of two from the page size (4 KiB) and the file alignment to 64 KiB");
    Require(m_nSizeOfHeaders <= bytes.size(), "headers are larger than the file");
    Require(m_nSizeOfHeaders % m_nFileAlignment == 0, "the size of the headers is not a multiple of the file alignment");
    Require(sectionCount >= 1 && sectionCount <= PeFormat::kMaxSections, "the program has no sections or more than 96");

    // At most 96 sections, so the product stays small.
    const std::size_t tableEnd = m_nSectionTableOffset + sectionCount * PeFormat::kSectionHeaderSize;
    Require(tableEnd <= m_nSizeOfHeaders, "the section table overruns the headers");
    // Sections follow each other in memory without gaps, from the first
    // page after the headers, and their raw data in the file in the same
    // order: the layout that linkers write and the loader expects. All
    // sums in 64 bits, so no size wraps.
    std::uint64_t nextAddress = AlignUp(m_nSizeOfHeaders, m_nSectionAlignment);
    std::uint64_t rawEnd = m_nSizeOfHeaders;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = m_nSectionTableOffset + i * PeFormat::kSectionHeaderSize;
        CPeSection section;
        // A name has up to eight bytes and ends at its first NUL, if any.
        for (std::size_t c = 0; c < 8 && bytes[at + c] != 0; ++c) {
            section.m_strName += static_cast<char>(bytes[at + c]);
        }
        section.m_nVirtualSize = ReadLe32(bytes, at + 8);
        section.m_nVirtualAddress = ReadLe32(bytes, at + 12);
        section.m_nRawSize = ReadLe32(bytes, at + 16);
        section.m_nRawOffset = ReadLe32(bytes, at + 20);
        section.m_nCharacteristics = ReadLe32(bytes, at + 36);
        // The first section must begin at the aligned end of the headers, and each later one at
        // the aligned end of the one before.
        Require(section.m_nVirtualAddress == nextAddress,
                "the sections overlap, leave a gap or are out of order in memory");
        Require(section.GetMappedSize() != 0, "a section is empty");
        nextAddress = AlignUp(std::uint64_t{section.m_nVirtualAddress} + section.GetMappedSize(), m_nSectionAlignment);
        // Sections without file data skip the raw-data checks and leave rawEnd unchanged.
        if (section.m_nRawSize != 0) {
            Require(section.m_nRawOffset % m_nFileAlignment == 0,
                    "a section's data does not start at a multiple of the file alignment");
            Require(section.m_nRawOffset >= rawEnd, "a section's data overlaps the headers or another section's");
            // The offset is compared before the subtraction, so the subtraction cannot wrap.
            Require(section.m_nRawOffset <= bytes.size() && section.m_nRawSize <= bytes.size() - section.m_nRawOffset,
                    "a section lies beyond the end of the file");
            rawEnd = std::uint64_t{section.m_nRawOffset} + section.m_nRawSize;
        }
        m_sections.push_back(section);
    }
    // SizeOfImage must equal the aligned end of the last section.
    Require(nextAddress == m_nSizeOfImage, "the size of the image is not where its last section ends");
}

CPeDataDirectory CPeImage::GetDataDirectory(std::uint32_t index) const {
    // An absent directory reads as empty, while GetDataDirectoryOffset throws for the same index.
    if (index >= m_nDataDirectoryCount) {
        return {};
    }
    const std::size_t at = GetDataDirectoryOffset(index);
    return {ReadLe32(m_bytes, at), ReadLe32(m_bytes, at + 4)};
}

std::size_t CPeImage::GetDataDirectoryOffset(std::uint32_t index) const {
    if (index >= m_nDataDirectoryCount) {
        throw CPeFormatError("the program has no data directory " + std::to_string(index));
    }
    return m_nOptionalOffset + (m_bPe32Plus ? 112 : 96) + index * PeFormat::kDataDirectorySize;
}

std::span<const std::uint8_t> CPeImage::BytesAt(std::uint32_t rva, std::uint32_t size) const {
    for (const CPeSection& section : m_sections) {
        const std::uint32_t stored = section.GetStoredSize();
        // Empty data (an empty resource) may sit right at the end.
        if (rva >= section.m_nVirtualAddress &&
            (rva - section.m_nVirtualAddress < stored || (size == 0 && rva - section.m_nVirtualAddress == stored))) {
            const std::uint32_t inSection = rva - section.m_nVirtualAddress;
            // inSection is at most `stored` here, so `stored - inSection` cannot wrap.
            Require(size <= stored - inSection, "data runs past the end of its section");
            return m_bytes.subspan(section.m_nRawOffset + inSection, size);
        }
    }
    throw CPeFormatError("data lies outside every section");
}

void CPeChecksum::Add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        // m_nLength runs across calls, so offsets are file offsets however the bytes are split.
        const std::uint64_t offset = m_nLength++;
        if (offset >= m_nChecksumOffset && offset < m_nChecksumOffset + 4) {
            continue;  // the field itself counts as zero
        }
        // Bytes at odd offsets are the high byte of a little-endian 16-bit word; the words are
        // summed in 64 bits and folded in Finish.
        m_nSum += (offset & 1) != 0 ? static_cast<std::uint64_t>(byte) << 8 : byte;
    }
}

std::uint32_t CPeChecksum::Finish() const {
    std::uint64_t sum = m_nSum;
    // Folds carries back into 16 bits until none remain; for example, 0x1FFFF becomes 0x10000 and
    // then 0x0001.
    while ((sum >> 16) != 0) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    // The PE checksum is the folded word sum plus the file length.
    return static_cast<std::uint32_t>(sum + m_nLength);
}
