/*
 * Writes each listed file's response file. A temporary file is created beside the response file,
 * and the body is copied into it after a gap left for the HTTP header. The header is then written
 * at offset 0 from the byte count actually read. Finally the temporary file is put in place of the
 * response file, or removed on failure. write_response_files calls write_response_file once per
 * record, in list order; after the first failure it only closes the remaining listed files.
 */
#include "response_file.hpp"

#include "file_copy.hpp"
#include "http_header.hpp"

#include <array>
#include <cerrno>
#include <cstring>

namespace
{
// The response file's directory, "flashimg-", a number and ".part": the
// response file's own name may already be as long as a name can be.
using CTemporaryName = std::array<char, kResponseNameSize + 32>;

// A fresh file beside the response file; names already taken (by anything,
// even a listed file) are passed over, never opened.
bool create_temporary(const CFileRecord& record, CTemporaryName& szName, CFile& file)
{
    const char* pszResponseName = record.m_szResponseName.data();
    const char* pszSlash = std::strrchr(pszResponseName, '/');
    // nDirectory counts the characters up to and including the last '/', so the temporary name
    // keeps the response file's folder: for "dir/x" it is 4, and attempt 0 gives
    // "dir/flashimg-0.part". With no '/' it is 0.
    const int nDirectory = pszSlash == nullptr ? 0 : static_cast<int>(pszSlash - pszResponseName + 1);
    for (unsigned nAttempt = 0; nAttempt < 100; ++nAttempt)
    {
        std::snprintf(szName.data(), szName.size(), "%.*sflashimg-%u.part", nDirectory, pszResponseName, nAttempt);
        // Only EEXIST moves on to the next number. Any other error ends the loop with the file
        // closed and that error kept for the caller to print, as do 100 taken names.
        if (file.create_new(szName.data()) || file.error() != EEXIST)
            break;
    }
    return file.is_open();
}

bool report_write_failure(const CFileRecord& record, int nError, CConsole& console)
{
    console.report("\nCannot write response file %s: %s\n", record.m_szResponseName.data(),
                 file_error_text(nError));
    return false;
}

// Copies the body behind the room its header will take, then writes the
// header from the number of bytes that were read.
bool write_body_and_header(const CFileRecord& record, CFile& source, CFile& response, CConsole& console)
{
    CHttpHeader header;
    // This first header, built from the recorded size, serves only to learn the header's length;
    // seeking past it leaves the gap the body follows.
    make_http_header(record.m_pszContentType, record.m_nBodySize, header);
    if (!response.seek(header.m_nLength))
        return report_write_failure(record, response.error(), console);

    console.print("\nreading file: %s ", record.m_szName.data());
    const CCopyResult copied = copy_file_data(source, response, record.m_nBodySize);
    // A failed write is reported against the response file. Any other outcome that is not Copied
    // (Shorter, Longer or ReadFailed) is the listed file's fault and is reported by
    // report_listed_file_failure.
    if (copied.m_outcome == ECopyOutcome::WriteFailed)
        return report_write_failure(record, response.error(), console);
    if (copied.m_outcome != ECopyOutcome::Copied)
    {
        report_listed_file_failure(record, copied, source.error(), console);
        return false;
    }
    console.print("file size = %llu", static_cast<unsigned long long>(copied.m_nCopied));

    // Exactly the recorded size was read, so the header has the length that
    // was left free for it.
    make_http_header(record.m_pszContentType, copied.m_nCopied, header);
    if (!response.seek(0) || !response.write_all(header.m_achBytes.data(), header.m_nLength))
        return report_write_failure(record, response.error(), console);
    console.print("\nheader size = %d", static_cast<int>(header.m_nLength));
    return true;
}

bool write_response_file(const CFileRecord& record, CFile& source, CConsole& console)
{
    CTemporaryName szTemporary{};
    CFile response;
    if (!create_temporary(record, szTemporary, response))
    {
        console.report("\nCannot open output file: %s: %s\n", record.m_szResponseName.data(),
                     file_error_text(response.error()));
        return false;
    }
    bool bWritten = write_body_and_header(record, source, response, console);
    // The file is closed on every path. A close error counts as a write failure only when
    // everything before it succeeded, so only the first reason is printed.
    if (!response.close() && bWritten)
        bWritten = report_write_failure(record, response.error(), console);
    int nError = 0;
    // Only a complete, closed temporary file replaces the response file. On any failure the
    // temporary file is removed and whatever was at the response file's name stays as it was.
    if (bWritten && !replace_file(szTemporary.data(), record.m_szResponseName.data(), nError))
        bWritten = report_write_failure(record, nError, console);
    if (!bWritten)
        remove_file(szTemporary.data());
    return bWritten;
}
} // namespace

void report_listed_file_failure(const CFileRecord& record, const CCopyResult& copied, int nReadError,
                                CConsole& console)
{
    const auto nExpected = static_cast<unsigned long long>(record.m_nBodySize);
    // Copied and WriteFailed print nothing here: neither is a fault of the listed file, and write
    // failures are reported against the response file.
    switch (copied.m_outcome)
    {
    case ECopyOutcome::Shorter:
        console.report("\nFile %s changed: %llu of its %llu bytes were read\n", record.m_szName.data(),
                     static_cast<unsigned long long>(copied.m_nCopied), nExpected);
        break;
    case ECopyOutcome::Longer:
        console.report("\nFile %s changed: it grew beyond its %llu bytes while it was read\n",
                     record.m_szName.data(), nExpected);
        break;
    case ECopyOutcome::ReadFailed:
        console.report("\nCannot read file: %s: %s\n", record.m_szName.data(), file_error_text(nReadError));
        break;
    case ECopyOutcome::Copied:
    case ECopyOutcome::WriteFailed:
        break;
    }
}

bool write_response_files(const CFileTable& table, CListedFiles& files, CConsole& console)
{
    bool bWritten = true;
    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        // After the first failure no further response file is written, but every listed file is
        // still closed, so none is left open on return.
        if (bWritten)
            bWritten = write_response_file(table.m_records[i], files[i], console);
        files[i].close();
    }
    return bWritten;
}
