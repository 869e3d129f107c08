/*
 * Writes the image: a header holding "KTZ1", the total image size, the file count and the file
 * table's offset, then the names padded to a multiple of four, then one table entry per file, then
 * every response file copied whole. write_image calls begin_image, write_image_head and
 * copy_response in that order, and the head states every offset in advance. So each response file
 * must still hold exactly its recorded length when it is copied.
 */
#include "image_writer.hpp"

#include "file_copy.hpp"

#include <array>
#include <cstring>

// Rounds up to a multiple of four. For example, names "a" and "bc" give a names length of 5, which
// becomes 8; the padding comes from the table's zero-filled name buffer.
std::uint32_t filename_header_length(std::size_t nNamesLength)
{
    return static_cast<std::uint32_t>((nNamesLength + 3) & ~static_cast<std::size_t>(3));
}

void put_big_endian(unsigned char* pbOut, std::uint32_t nValue)
{
    // Most significant byte first, so 0x01020304 is written as 01 02 03 04.
    pbOut[0] = static_cast<unsigned char>(nValue >> 24);
    pbOut[1] = static_cast<unsigned char>(nValue >> 16);
    pbOut[2] = static_cast<unsigned char>(nValue >> 8);
    pbOut[3] = static_cast<unsigned char>(nValue);
}

bool report_image_write_failure(const char* pszImageName, const CFile& image, CConsole& console)
{
    console.report("\nCannot write output file: %s: %s\n", pszImageName, file_error_text(image.error()));
    return false;
}

namespace
{
// Appends one response file whole; its length must still be the recorded
// one, since the file table already states it.
bool copy_response(const CFileRecord& record, CFile& image, const char* pszImageName, CConsole& console)
{
    const char* pszResponseName = record.m_szResponseName.data();
    CFile response;
    if (!response.open_regular(pszResponseName))
    {
        console.report("\nCannot reopen file: %s: %s\n", pszResponseName, file_error_text(response.error()));
        return false;
    }
    console.print("\ncopying file: %s to output", pszResponseName);
    // Reads at most m_nLength bytes, then looks for one more, so a response file that grew is
    // reported as changed instead of shifting every later offset.
    const CCopyResult copied = copy_file_data(response, image, record.m_nLength);
    switch (copied.m_outcome)
    {
    case ECopyOutcome::Copied:
        return true;
    case ECopyOutcome::Shorter:
    case ECopyOutcome::Longer:
        console.report("\nFile %s changed: %s %llu bytes, %u expected\n", pszResponseName,
                     copied.m_outcome == ECopyOutcome::Longer ? "more than" : "only",
                     static_cast<unsigned long long>(copied.m_nCopied), static_cast<unsigned>(record.m_nLength));
        return false;
    case ECopyOutcome::ReadFailed:
        console.report("\nCannot read file: %s: %s\n", pszResponseName, file_error_text(response.error()));
        return false;
    case ECopyOutcome::WriteFailed:
        // Falls through to the shared image-write report below.
        break;
    }
    return report_image_write_failure(pszImageName, image, console);
}
} // namespace

bool begin_image(const CFileTable& table, CConsole& console)
{
    // An empty table is refused here, before any byte of the head is written.
    if (table.m_nCount == 0)
    {
        console.report("\n\nNo filenames found in input file");
        return false;
    }
    console.print("\nfilename header length = 0x%x",
                 static_cast<unsigned>(filename_header_length(table.m_nNamesLength)));
    return true;
}

bool write_image_head(const CFileTable& table, CFile& image)
{
    const std::uint32_t nCount = table.m_nCount;
    const std::uint32_t nNamesSize = filename_header_length(table.m_nNamesLength);
    const std::uint32_t nTableOffset = static_cast<std::uint32_t>(kImageHeaderSize) + nNamesSize;
    // For example, with 8 name bytes and 2 files, the table starts at kImageHeaderSize + 8 and the
    // first response follows 2 * kFileEntrySize bytes later.
    const std::uint32_t nFirstResponse = nTableOffset + nCount * static_cast<std::uint32_t>(kFileEntrySize);

    std::array<unsigned char, kImageHeaderSize> abHeader{};
    std::memcpy(abHeader.data(), "KTZ1", 4);
    // The total must fit in 32 bits; kMaxResponsesTotal bounds m_nTotal when files are listed.
    put_big_endian(abHeader.data() + 4, nFirstResponse + table.m_nTotal);
    put_big_endian(abHeader.data() + 8, nCount);
    put_big_endian(abHeader.data() + 12, nTableOffset);

    std::array<unsigned char, kMaxFiles * kFileEntrySize> abEntries{};
    // Responses lie back to back in table order, the same order write_image copies them.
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

    // nNamesSize may exceed m_nNamesLength; the extra bytes are the zeros the table keeps beyond
    // the names.
    return image.write_all(abHeader.data(), abHeader.size()) && image.write_all(table.m_abNames.data(), nNamesSize) &&
           image.write_all(abEntries.data(), nCount * kFileEntrySize);
}

bool write_image(const CFileTable& table, CFile& image, const char* pszImageName, CConsole& console)
{
    if (!begin_image(table, console))
        return false;
    if (!write_image_head(table, image))
        return report_image_write_failure(pszImageName, image, console);
    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        if (!copy_response(table.m_records[i], image, pszImageName, console))
            return false;
    }
    return true;
}
