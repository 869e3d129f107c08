#include "file_list.hpp"

#include "content_type.hpp"
#include "http_header.hpp"
#include "image_writer.hpp"
#include "stream_copy.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace
{
struct CListLine
{
    // The name: the line cut at its first CR or LF, kept as far as it fits.
    std::array<char, kMaxNameLength + 1> m_szName{};
    std::size_t m_nNameLength = 0; // full length, even where it did not fit
    std::size_t m_nReadLength = 0; // bytes of the line, line end included
    int m_nFirst = EOF;
};

// Reads one whole line, however long; false at the end of the list.
bool read_line(std::FILE* list, CListLine& line)
{
    line = CListLine{};
    bool bCut = false;
    int c = 0;
    while ((c = std::getc(list)) != EOF)
    {
        if (line.m_nReadLength++ == 0)
            line.m_nFirst = c;
        if (c == '\r' || c == '\n')
            bCut = true;
        else if (!bCut)
        {
            if (line.m_nNameLength < kMaxNameLength)
                line.m_szName[line.m_nNameLength] = static_cast<char>(c);
            ++line.m_nNameLength;
        }
        if (c == '\n')
            break;
    }
    return line.m_nReadLength > 0;
}

bool is_skipped(const CListLine& line)
{
    return line.m_nFirst == ' ' || line.m_nFirst == '*' || line.m_nReadLength <= 3 ||
           line.m_szName[0] == '\0';
}

// A directory opens like a file but fails its first read.
bool is_readable(const char* pszName)
{
    std::FILE* file = std::fopen(pszName, "rb");
    if (file == nullptr)
        return false;
    std::fgetc(file);
    const bool bReadable = std::ferror(file) == 0;
    std::fclose(file);
    return bReadable;
}

// Every number of the image is 32 bits wide, the image size included: the
// responses together may take what the largest header, filename header and
// file table leave.
constexpr std::uint64_t kMaxResponsesTotal =
    UINT32_MAX - (kImageHeaderSize + kFilenameHeaderSize + kMaxFiles * kFileEntrySize);

void report_too_many_files(unsigned long nLine, std::FILE* console)
{
    std::fprintf(console, "\nToo many files in input file: line %lu names file %zu, at most %zu fit the image\n", nLine,
                 kMaxFiles + 1, kMaxFiles);
}

enum class EFileOutcome
{
    Counted,
    Unreadable,
    Stop,
};

// Writes the response file of one listed name and, if the listed file could
// be read whole, counts it in the table.
EFileOutcome add_listed_file(const char* pszName, unsigned long nLine, CFileTable& table, std::FILE* console)
{
    std::array<char, kResponseNameSize> szResponseName{};
    // Names are at most kMaxNameLength long, so the response-file name fits.
    make_response_file_name(pszName, szResponseName.data(), szResponseName.size());

    std::FILE* response = std::fopen(szResponseName.data(), "wb");
    if (response == nullptr)
    {
        std::fprintf(console, "Cannot open output file: %s\n", szResponseName.data());
        return EFileOutcome::Stop;
    }

    std::array<char, 4> achTypeCode{};
    const std::size_t nHeader = write_http_header(response, pszName, achTypeCode);
    std::fprintf(console, "\nheader size = %d", static_cast<int>(nHeader));

    EFileOutcome outcome = EFileOutcome::Unreadable;
    if (std::FILE* file = std::fopen(pszName, "rb"))
    {
        std::fprintf(console, "\nreading file: %s ", pszName);
        const std::uint64_t nCopied = copy_stream(file, response);
        const std::uint64_t nLength = nHeader + nCopied;
        // A name that opens but cannot be read (a directory, an I/O error)
        // would leave a response that does not hold the file.
        if (std::ferror(file))
            std::fprintf(console, "\nCannot read file: %s\n", pszName);
        else if (table.m_nTotal + nLength > kMaxResponsesTotal)
        {
            std::fprintf(console, "\nFile too large for the image: %s\n", pszName);
            outcome = EFileOutcome::Stop;
        }
        else
        {
            std::fprintf(console, "file size = %llu", static_cast<unsigned long long>(nCopied));
            if (table.add(pszName, szResponseName.data(), static_cast<std::uint32_t>(nLength), achTypeCode))
                outcome = EFileOutcome::Counted;
            else
            {
                // It became readable after the table was found full.
                report_too_many_files(nLine, console);
                outcome = EFileOutcome::Stop;
            }
        }
        std::fclose(file);
    }
    else
        std::fprintf(console, "\nCannot open file: %s\n", pszName);

    std::fclose(response);
    return outcome;
}
} // namespace

EListOutcome read_file_list(std::FILE* list, CFileTable& table, std::FILE* console)
{
    table.clear();
    EListOutcome outcome = EListOutcome::AllRead;
    CListLine line;
    unsigned long nLine = 0;
    while (read_line(list, line))
    {
        ++nLine;
        if (is_skipped(line))
            continue;
        if (line.m_nNameLength > kMaxNameLength)
        {
            std::fprintf(console, "\nFilename too long in line %lu of input file: more than %zu characters\n", nLine,
                         kMaxNameLength);
            return EListOutcome::Stopped;
        }
        if (table.m_nCount == kMaxFiles && is_readable(line.m_szName.data()))
        {
            report_too_many_files(nLine, console);
            return EListOutcome::Stopped;
        }
        switch (add_listed_file(line.m_szName.data(), nLine, table, console))
        {
        case EFileOutcome::Counted:
            break;
        case EFileOutcome::Unreadable:
            outcome = EListOutcome::SomeUnreadable;
            break;
        case EFileOutcome::Stop:
            return EListOutcome::Stopped;
        }
    }
    if (std::ferror(list))
    {
        std::fprintf(console, "\nCannot read input file after line %lu\n", nLine);
        return EListOutcome::Stopped;
    }
    return outcome;
}
