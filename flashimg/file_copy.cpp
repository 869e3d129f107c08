#include "file_copy.hpp"

#include <array>
#include <cstddef>

namespace
{
// Large enough that a copy through the program costs few system calls; static,
// as a run allocates nothing, and one for each thread, as the image may be
// copied on a thread of its own while the response files are written.
thread_local std::array<unsigned char, 256 * 1024> g_abCopyBuffer;

std::size_t chunk_size(std::uint64_t nLeft)
{
    return nLeft < g_abCopyBuffer.size() ? static_cast<std::size_t>(nLeft) : g_abCopyBuffer.size();
}
} // namespace

CCopyResult copy_file_data(CFile& source, CFile& destination, std::uint64_t nExpected, std::uint64_t nSourceOffset)
{
    CCopyResult result;
    // Where the next byte is read, when the reads are at offsets.
    const auto source_offset = [&] {
        return nSourceOffset == kAtPosition ? kAtPosition : nSourceOffset + result.m_nCopied;
    };
    // The system copies until it stops short; whatever then is left (or
    // whatever it cannot copy at all) goes through the buffer, which also
    // tells a true end of the source from a file whose size the system
    // states as 0 (as files in /proc).
    while (result.m_nCopied < nExpected)
    {
        const std::int64_t nCopied = destination.system_copy_from(source, nExpected - result.m_nCopied, source_offset());
        if (nCopied <= 0)
            break;
        result.m_nCopied += static_cast<std::uint64_t>(nCopied);
    }
    while (result.m_nCopied < nExpected)
    {
        const std::ptrdiff_t nRead = source.read(g_abCopyBuffer.data(), chunk_size(nExpected - result.m_nCopied), source_offset());
        if (nRead < 0)
        {
            result.m_outcome = ECopyOutcome::ReadFailed;
            return result;
        }
        if (nRead == 0)
        {
            result.m_outcome = ECopyOutcome::Shorter;
            return result;
        }
        if (!destination.write_all(g_abCopyBuffer.data(), static_cast<std::size_t>(nRead)))
        {
            result.m_outcome = ECopyOutcome::WriteFailed;
            return result;
        }
        result.m_nCopied += static_cast<std::uint64_t>(nRead);
    }
    const std::ptrdiff_t nBeyond = source.read(g_abCopyBuffer.data(), 1, source_offset());
    if (nBeyond < 0)
        result.m_outcome = ECopyOutcome::ReadFailed;
    else if (nBeyond > 0)
        result.m_outcome = ECopyOutcome::Longer;
    return result;
}
