#include "file_list.hpp"

#include "content_type.hpp"
#include "http_header.hpp"
#include "image_writer.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Opens one listed file and, if it is a regular file that fits the image,
// records it. Nothing is written yet.
EFileOutcome add_listed_file(const char* pszName, unsigned long nLine, CFileTable& table, CListedFiles& files,
                             std::FILE* console)
{
    CFile file;
    if (!file.open_regular(pszName))
    {
        // What opens but is no regular file (a directory, FIFO or device)
        // is refused as unreadable, not as a file that is missing.
        const bool bOpens = file.error() == EISDIR || file.error() == kErrorNotRegular;
        std::fprintf(console, bOpens ? "\nCannot read file: %s: %s\n" : "\nCannot open file: %s: %s\n", pszName,
                     file_error_text(file.error()));
        return EFileOutcome::Unreadable;
    }
    if (table.m_nCount == kMaxFiles)
    {
        report_too_many_files(nLine, console);
        return EFileOutcome::Stop;
    }

    CFileRecord record;
    std::memcpy(record.m_szName.data(), pszName, std::strlen(pszName));
    // Names are at most kMaxNameLength long, so the response-file name fits.
    make_response_file_name(pszName, record.m_szResponseName.data(), record.m_szResponseName.size());
    record.m_nLine = nLine;
    record.m_nBodySize = file.size();
    CHttpHeader header;
    make_http_header(pszName, file.size(), header);
    record.m_achTypeCode = header.m_achTypeCode;
    // Refused before a byte is copied, so a huge file costs no time or disk.
    if (table.m_nTotal + header.m_nLength + file.size() > kMaxResponsesTotal)
    {
        std::fprintf(console, "\nFile too large for the image: %s\n", pszName);
        return EFileOutcome::Stop;
    }
    record.m_nLength = static_cast<std::uint32_t>(header.m_nLength + file.size());
    table.add(record);
    files[table.m_nCount - 1] = std::move(file);
    return EFileOutcome::Counted;
}

// The image must not be written over a file it is made of.
bool is_image(const char* pszName, unsigned long nLine, const CFileIdentity& image, std::FILE* console)
{
    if (!same_file(identify_file(pszName), image))
        return false;
    std::fprintf(console, "\nImage file %s is the listed file %s (line %lu); nothing was written\n", image.m_pszPath,
                 pszName, nLine);
    return true;
}
} // namespace

EListOutcome read_file_list(std::FILE* list, const CFileIdentity& image, CFileTable& table, CListedFiles& files,
                            std::FILE* console)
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
        // A name too long for the table is no file the image could be.
        if (line.m_nNameLength <= kMaxNameLength && is_image(line.m_szName.data(), nLine, image, console))
            return EListOutcome::Refused;
        // Behind a line that stops the run the names are only compared with
        // the image, which the stopped run empties.
        if (outcome == EListOutcome::Stopped)
            continue;
        if (line.m_nNameLength > kMaxNameLength)
        {
            std::fprintf(console, "\nFilename too long in line %lu of input file: more than %zu characters\n", nLine,
                         kMaxNameLength);
            outcome = EListOutcome::Stopped;
            continue;
        }
        switch (add_listed_file(line.m_szName.data(), nLine, table, files, console))
        {
        case EFileOutcome::Counted:
            break;
        case EFileOutcome::Unreadable:
            outcome = EListOutcome::SomeUnreadable;
            break;
        case EFileOutcome::Stop:
            outcome = EListOutcome::Stopped;
            break;
        }
    }
    if (std::ferror(list))
    {
        std::fprintf(console, "\nCannot read input file after line %lu\n", nLine);
        return EListOutcome::Stopped;
    }
    return outcome;
}
