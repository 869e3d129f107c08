/*
 * Writes the image's head and then each response (HTTP header, then the file's body) on a second
 * thread. start opens a source for every record and launches write_image_responses. The thread
 * records its progress in m_bHeadWritten, m_nResponsesWritten and m_failedCopy; finish reads these
 * only after joining it and then reports any failure. abandon, which the destructor also runs,
 * sets m_bStop and joins. finish dereferences the stored table, so it needs a start that
 * succeeded.
 */
#include "concurrent_image.hpp"

#include "http_header.hpp"
#include "image_writer.hpp"
#include "response_file.hpp"

#include <system_error>

// Destroying a std::thread that is still joinable ends the program, so the thread is stopped and
// joined first.
CConcurrentImage::~CConcurrentImage()
{
    abandon();
}

bool CConcurrentImage::start(const CFileTable& table, const CListedFiles& files, CFile& image)
{
    if (table.m_nCount == 0)
        return false;
    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        // If file i fails, sources 0 to i-1 are closed and no thread starts.
        if (!m_sources[i].open_duplicate(files[i]))
        {
            for (std::size_t j = 0; j < i; ++j)
                m_sources[j].close();
            return false;
        }
    }
    m_pTable = &table;
    m_pImage = &image;
    try
    {
        m_thread = std::thread(&CConcurrentImage::write_image_responses, this);
    }
    catch (const std::system_error&)
    {
        for (std::size_t i = 0; i < table.m_nCount; ++i)
            m_sources[i].close();
        return false;
    }
    return true;
}

void CConcurrentImage::write_image_responses()
{
    const CFileTable& table = *m_pTable;
    CFile& image = *m_pImage;
    // The head must go at the start of an empty image. When it cannot, m_bHeadWritten stays false
    // and finish reports an image failure.
    if (!image.empty() || !write_image_head(table, image))
        return;
    m_bHeadWritten = true;
    // Stop is checked only between responses, so abandon waits for the current copy to end.
    for (std::size_t i = 0; i < table.m_nCount && !m_bStop.load(std::memory_order_relaxed); ++i)
    {
        const CFileRecord& record = table.m_records[i];
        // The same header as the response file's: the body must have its
        // recorded size in both, or the run fails.
        CHttpHeader header;
        make_http_header(record.m_pszContentType, record.m_nBodySize, header);
        if (!image.write_all(header.m_achBytes.data(), header.m_nLength))
        {
            m_failedCopy.m_outcome = ECopyOutcome::WriteFailed;
            return;
        }
        m_failedCopy = copy_file_data(m_sources[i], image, record.m_nBodySize, 0);
        if (m_failedCopy.m_outcome != ECopyOutcome::Copied)
            return;
        ++m_nResponsesWritten;
    }
}

void CConcurrentImage::join()
{
    if (m_thread.joinable())
        m_thread.join();
    for (CFile& source : m_sources)
        source.close();
}

void CConcurrentImage::abandon()
{
    m_bStop.store(true, std::memory_order_relaxed);
    join();
}

bool CConcurrentImage::finish(const char* pszImageName, CConsole& console)
{
    join();
    const CFileTable& table = *m_pTable;
    if (!begin_image(table, console))
        return false;
    if (!m_bHeadWritten)
        return report_image_write_failure(pszImageName, *m_pImage, console);
    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        const CFileRecord& record = table.m_records[i];
        // Each record up to and including the first unwritten one is announced before that failure
        // is reported.
        console.print("\ncopying file: %s to output", record.m_szResponseName.data());
        if (i < m_nResponsesWritten)
            continue;
        if (m_failedCopy.m_outcome == ECopyOutcome::WriteFailed)
            return report_image_write_failure(pszImageName, *m_pImage, console);
        report_listed_file_failure(record, m_failedCopy, m_sources[i].error(), console);
        return false;
    }
    return true;
}
