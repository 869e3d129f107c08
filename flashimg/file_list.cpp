#include "file_list.hpp"

#include "content_type.hpp"
#include "http_header.hpp"
#include "image_writer.hpp"
#include "types_file.hpp"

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

// Skips comments ('*' or a space first), short lines and lines without a
// name; warns of every skipped line that holds one, since it may well have
// been meant as a listed file.
bool is_skipped(const CListLine& line, unsigned long nLine, CConsole& console)
{
    const std::size_t nShownLength = line.m_nNameLength < kMaxNameLength ? line.m_nNameLength : kMaxNameLength;
    const char* pszName = line.m_szName.data();
    if (line.m_nFirst == '*' || std::strspn(pszName, " \t") == nShownLength)
        return true;
    const int nShown = static_cast<int>(nShownLength);
    if (line.m_nFirst == ' ')
    {
        console.report("\nwarning: line %lu skipped: it starts with a space, which makes it a comment: %.*s\n", nLine, nShown,
                        pszName);
        return true;
    }
    if (line.m_nReadLength <= 3)
    {
        console.report("\nwarning: line %lu skipped: a name needs more than 3 characters with its line end: %.*s\n",
                        nLine, nShown, pszName);
        return true;
    }
    return false;
}

// Every number of the image is 32 bits wide, the image size included: the
// responses together may take what the largest header, filename header and
// file table leave.
constexpr std::uint64_t kMaxResponsesTotal =
    UINT32_MAX - (kImageHeaderSize + kFilenameHeaderSize + kMaxFiles * kFileEntrySize);

void report_too_many_files(unsigned long nLine, CConsole& console)
{
    console.report("\nToo many files in input file: line %lu names file %zu, at most %zu fit the image\n", nLine,
                  kMaxFiles + 1, kMaxFiles);
}

// The image must not be written over a file it is made of.
bool is_image(const char* pszName, unsigned long nLine, const CListingRun& run)
{
    if (!same_file(identify_file(pszName), run.m_image))
        return false;
    run.m_console.report("\nImage file %s is the listed file %s (line %lu); nothing was written\n",
                        run.m_image.m_pszPath, pszName, nLine);
    return true;
}
} // namespace

void refuse_long_name(unsigned long nLine, CListingRun& run)
{
    run.m_console.report("\nFilename too long in line %lu of input file: more than %zu characters\n", nLine,
                        kMaxNameLength);
    run.m_outcome = EListOutcome::Stopped;
}

void add_listed_file(const char* pszName, const char* pszPath, unsigned long nLine, CListingRun& run)
{
    CConsole& console = run.m_console;
    CFile file;
    if (!file.open_regular(pszPath))
    {
        // What opens but is no regular file (a directory, FIFO or device)
        // is refused as unreadable, not as a file that is missing.
        const bool bOpens = file.error() == EISDIR || file.error() == kErrorNotRegular;
        console.report(bOpens ? "\nCannot read file: %s: %s\n" : "\nCannot open file: %s: %s\n", pszPath,
                      file_error_text(file.error()));
        if (run.m_outcome == EListOutcome::AllRead)
            run.m_outcome = EListOutcome::SomeUnreadable;
        return;
    }
    CFileTable& table = run.m_table;
    if (table.m_nCount == kMaxFiles)
    {
        report_too_many_files(nLine, console);
        run.m_outcome = EListOutcome::Stopped;
        return;
    }

    CFileRecord record;
    std::memcpy(record.m_szName.data(), pszName, std::strlen(pszName));
    std::memcpy(record.m_szPath.data(), pszPath, std::strlen(pszPath));
    // Paths are at most kMaxPathLength long, so the response-file name fits.
    make_response_file_name(pszPath, record.m_szResponseName.data(), record.m_szResponseName.size());
    record.m_nLine = nLine;
    record.m_nBodySize = file.size();
    const CContentType type = find_content_type(pszName, run.m_pTypes);
    record.m_pszContentType = type.m_pszContentType;
    record.m_achTypeCode = type.m_achTypeCode;
    CHttpHeader header;
    make_http_header(type.m_pszContentType, file.size(), header);
    // Refused before a byte is copied, so a huge file costs no time or disk.
    if (table.m_nTotal + header.m_nLength + file.size() > kMaxResponsesTotal)
    {
        console.report("\nFile too large for the image: %s\n", pszPath);
        run.m_outcome = EListOutcome::Stopped;
        return;
    }
    record.m_nLength = static_cast<std::uint32_t>(header.m_nLength + file.size());
    table.add(record);
    run.m_files[table.m_nCount - 1] = std::move(file);
}

EListOutcome read_file_list(std::FILE* list, CListingRun& run)
{
    run.m_table.clear();
    run.m_outcome = EListOutcome::AllRead;
    CListLine line;
    unsigned long nLine = 0;
    while (read_line(list, line))
    {
        ++nLine;
        if (is_skipped(line, nLine, run.m_console))
            continue;
        // A name too long for the table is no file the image could be.
        if (line.m_nNameLength <= kMaxNameLength && is_image(line.m_szName.data(), nLine, run))
            return EListOutcome::Refused;
        // Behind a line that stops the run the names are only compared with
        // the image, which the stopped run empties.
        if (run.m_outcome == EListOutcome::Stopped)
            continue;
        if (line.m_nNameLength > kMaxNameLength)
            refuse_long_name(nLine, run);
        else
            add_listed_file(line.m_szName.data(), line.m_szName.data(), nLine, run);
    }
    if (std::ferror(list))
    {
        run.m_console.report("\nCannot read input file after line %lu\n", nLine);
        return EListOutcome::Stopped;
    }
    return run.m_outcome;
}
