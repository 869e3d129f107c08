#include "image_writer.hpp"

#include "stream_copy.hpp"

#include <array>
#include <cstring>

std::uint32_t filename_header_length(std::size_t nNamesLength)
{
    return static_cast<std::uint32_t>((nNamesLength + 3) & ~static_cast<std::size_t>(3));
}

void put_big_endian(unsigned char* pbOut, std::uint32_t nValue)
{
    pbOut[0] = static_cast<unsigned char>(nValue >> 24);
    pbOut[1] = static_cast<unsigned char>(nValue >> 16);
    pbOut[2] = static_cast<unsigned char>(nValue >> 8);
    pbOut[3] = static_cast<unsigned char>(nValue);
}

namespace
{
bool write_all(std::FILE* image, const unsigned char* pbData, std::size_t nSize)
{
    return std::fwrite(pbData, 1, nSize, image) == nSize;
}

bool report_write_failure(const char* pszImageName, std::FILE* console)
{
    std::fprintf(console, "\nCannot write output file: %s\n", pszImageName);
    return false;
}

// Appends one response file whole; its length must still be the recorded
// one, since the file table already states it.
bool copy_response(const CFileRecord& record, std::FILE* image, const char* pszImageName, std::FILE* console)
{
    std::FILE* response = std::fopen(record.m_szResponseName.data(), "rb");
    if (response == nullptr)
    {
        std::fprintf(console, "\nCannot reopen file: %s\n", record.m_szResponseName.data());
        return false;
    }
    std::fprintf(console, "\ncopying file: %s to output", record.m_szResponseName.data());
    const std::uint64_t nCopied = copy_stream(response, image);
    const bool bReadFailed = std::ferror(response) != 0;
    std::fclose(response);

    if (std::ferror(image))
        return report_write_failure(pszImageName, console);
    if (bReadFailed || nCopied != record.m_nLength)
    {
        std::fprintf(console, "\nFile %s changed: %llu bytes copied, %u expected\n", record.m_szResponseName.data(),
                     static_cast<unsigned long long>(nCopied), static_cast<unsigned>(record.m_nLength));
        return false;
    }
    return true;
}
} // namespace

bool write_image(const CFileTable& table, std::FILE* image, const char* pszImageName, std::FILE* console)
{
    const std::uint32_t nCount = table.m_nCount;
    if (nCount == 0)
    {
        std::fprintf(console, "\n\nNo filenames found in input file");
        return false;
    }

    const std::uint32_t nNamesSize = filename_header_length(table.m_nNamesLength);
    std::fprintf(console, "\nfilename header length = 0x%x", static_cast<unsigned>(nNamesSize));

    const std::uint32_t nTableOffset = static_cast<std::uint32_t>(kImageHeaderSize) + nNamesSize;
    const std::uint32_t nFirstResponse = nTableOffset + nCount * static_cast<std::uint32_t>(kFileEntrySize);

    std::array<unsigned char, kImageHeaderSize> abHeader{};
    std::memcpy(abHeader.data(), "KTZ1", 4);
    put_big_endian(abHeader.data() + 4, nFirstResponse + table.m_nTotal);
    put_big_endian(abHeader.data() + 8, nCount);
    put_big_endian(abHeader.data() + 12, nTableOffset);

    std::array<unsigned char, kMaxFiles * kFileEntrySize> abEntries{};
    std::uint32_t nOffset = nFirstResponse;
    for (std::size_t i = 0; i < nCount; ++i)
    {
        const CFileRecord& record = table.m_records[i];
        unsigned char* pbEntry = abEntries.data() + i * kFileEntrySize;
        put_big_endian(pbEntry, nOffset);
        put_big_endian(pbEntry + 4, record.m_nLength);
        std::memcpy(pbEntry + 8, record.m_achTypeCode.data(), 4);
        nOffset += record.m_nLength;
    }

    if (!write_all(image, abHeader.data(), abHeader.size()) || !write_all(image, table.m_abNames.data(), nNamesSize) ||
        !write_all(image, abEntries.data(), nCount * kFileEntrySize))
        return report_write_failure(pszImageName, console);

    for (std::size_t i = 0; i < nCount; ++i)
    {
        if (!copy_response(table.m_records[i], image, pszImageName, console))
            return false;
    }
    // Buffered bytes may still fail to reach the disk.
    if (std::fflush(image) != 0)
        return report_write_failure(pszImageName, console);
    return true;
}
