#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A Windows executable (PE32 or PE32+) read from its bytes: the headers and
// the section table, every offset checked against the file, and the layout
// held to what linkers write (PeFormat below), since the archive writer
// extends it. Used to add the archive's resources to the Windows stub and
// to read them back.

// The stub is not a PE file, or one whose headers contradict themselves.
class CPeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace PeFormat {
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kDataDirectorySize = 8;
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kSecurityDirectory = 4;
inline constexpr std::uint32_t kImportDirectory = 1;

// What the PE format documentation allows and linkers write (docs/windows.md
// gives the sources): a file alignment from 512 bytes to 64 KiB, a section
// alignment of at least a page (the smaller ones, which tie every section
// to its own file offset, are not for programs we can extend) and at most
// the 64 KiB that Windows reserves memory in, and at most 96 sections, the
// number the loader takes.
inline constexpr std::uint32_t kMinFileAlignment = 512;
inline constexpr std::uint32_t kMaxFileAlignment = 64 * 1024;
inline constexpr std::uint32_t kPageSize = 4096;
inline constexpr std::uint32_t kMaxSectionAlignment = 64 * 1024;
inline constexpr std::uint16_t kMaxSections = 96;
}  // namespace PeFormat

struct CPeSection {
    std::string m_strName;
    std::uint32_t m_nVirtualSize = 0;
    std::uint32_t m_nVirtualAddress = 0;
    std::uint32_t m_nRawSize = 0;
    std::uint32_t m_nRawOffset = 0;
    std::uint32_t m_nCharacteristics = 0;

    // The bytes the loader maps: the virtual size, or the raw size where a
    // linker left the virtual size 0.
    [[nodiscard]] std::uint32_t GetMappedSize() const { return m_nVirtualSize != 0 ? m_nVirtualSize : m_nRawSize; }
    // The mapped bytes that come from the file; the rest are zeros.
    [[nodiscard]] std::uint32_t GetStoredSize() const { return std::min(m_nRawSize, GetMappedSize()); }
};

struct CPeDataDirectory {
    std::uint32_t m_nAddress = 0;  // an RVA, except for the security directory: a file offset
    std::uint32_t m_nSize = 0;
};

class CPeImage {
public:
    // Throws CPeFormatError when the bytes are not a well-formed PE file.
    explicit CPeImage(std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::span<const std::uint8_t> GetBytes() const { return m_bytes; }
    [[nodiscard]] bool IsPe32Plus() const { return m_bPe32Plus; }
    [[nodiscard]] const std::vector<CPeSection>& GetSections() const { return m_sections; }
    [[nodiscard]] CPeDataDirectory GetDataDirectory(std::uint32_t index) const;
    [[nodiscard]] std::uint32_t GetSectionAlignment() const { return m_nSectionAlignment; }
    [[nodiscard]] std::uint32_t GetFileAlignment() const { return m_nFileAlignment; }
    [[nodiscard]] std::uint32_t GetSizeOfImage() const { return m_nSizeOfImage; }
    [[nodiscard]] std::uint32_t GetSizeOfHeaders() const { return m_nSizeOfHeaders; }

    // Offsets of header fields, for a writer that patches them.
    [[nodiscard]] std::size_t GetCoffHeaderOffset() const { return m_nCoffOffset; }
    [[nodiscard]] std::size_t GetOptionalHeaderOffset() const { return m_nOptionalOffset; }
    [[nodiscard]] std::size_t GetSectionTableOffset() const { return m_nSectionTableOffset; }
    [[nodiscard]] std::size_t GetDataDirectoryOffset(std::uint32_t index) const;
    [[nodiscard]] std::size_t GetChecksumOffset() const { return m_nOptionalOffset + 64; }
    [[nodiscard]] std::size_t GetSizeOfImageOffset() const { return m_nOptionalOffset + 56; }

    // The file bytes of `size` bytes at an RVA, which must lie within the
    // stored bytes of one section (no bytes may also lie at their end).
    // Throws CPeFormatError otherwise.
    [[nodiscard]] std::span<const std::uint8_t> BytesAt(std::uint32_t rva, std::uint32_t size) const;

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_bPe32Plus = false;
    std::size_t m_nCoffOffset = 0;
    std::size_t m_nOptionalOffset = 0;
    std::size_t m_nSectionTableOffset = 0;
    std::uint32_t m_nSectionAlignment = 0;
    std::uint32_t m_nFileAlignment = 0;
    std::uint32_t m_nSizeOfImage = 0;
    std::uint32_t m_nSizeOfHeaders = 0;
    std::uint32_t m_nDataDirectoryCount = 0;
    std::vector<CPeSection> m_sections;
};

// The PE checksum (the one the loader checks for drivers): 16-bit one's
// complement sum over the file with the checksum field taken as zero, plus
// the file's length. Fed in pieces of any length.
class CPeChecksum {
public:
    explicit CPeChecksum(std::size_t checksumOffset) : m_nChecksumOffset(checksumOffset) {}
    void Add(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::uint32_t Finish() const;

private:
    std::size_t m_nChecksumOffset;
    std::uint64_t m_nSum = 0;
    std::uint64_t m_nLength = 0;
};

// Little-endian fields.
std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset);
void WriteLe16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void WriteLe32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
