/*
 * Copies a stdio stream to its end through a 255-byte buffer and returns the number of bytes
 * written; a read of zero, a read error or a short write ends the loop.
 */
#include "stream_copy.hpp"

#include <array>

std::uint64_t copy_stream(std::FILE* source, std::FILE* destination)
{
    std::array<unsigned char, 255> abChunk{};
    std::uint64_t nCount = 0;
    while (!std::feof(source))
    {
        const std::size_t nRead = std::fread(abChunk.data(), 1, abChunk.size(), source);
        if (nRead == 0 || std::ferror(source))
            break;
        const std::size_t nWritten = std::fwrite(abChunk.data(), 1, nRead, destination);
        nCount += nWritten;
        if (nWritten != nRead)
            break;
    }
    return nCount;
}
