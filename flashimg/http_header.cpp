#include "http_header.hpp"

#include "content_type.hpp"

#include <cstring>

namespace
{
// The fixed part of every header. The fourth line carries a field name so
// that HTTP clients accept the response (a line without a colon makes them
// reject or silently cut the header).
constexpr const char* kFixedLines = "HTTP/1.1 200 OK\r\n"
                                    "Server: KTZ/1.1.0\r\n"
                                    "Cache-control: no-cache\r\n"
                                    "X-Powered-By: HTTP Server By Halvenor Version 1.1.0\r\n"
                                    "Content-type: ";

struct CHeaderBuffer
{
    std::array<char, kHttpHeaderBufferSize> m_achBytes{};
    std::size_t m_nLength = 0;

    void append(const char* psz)
    {
        const std::size_t nAdd = std::strlen(psz);
        // Every part is bounded (250-character names never reach here, only
        // fixed texts and a number), so this only guards the buffer.
        const std::size_t nFit = nAdd < m_achBytes.size() - m_nLength ? nAdd : m_achBytes.size() - m_nLength;
        std::memcpy(m_achBytes.data() + m_nLength, psz, nFit);
        m_nLength += nFit;
    }
};
} // namespace

std::size_t write_http_header(std::FILE* stream, const char* pszName, std::array<char, 4>& achTypeCode)
{
    CHeaderBuffer buffer;
    buffer.append(kFixedLines);

    const CContentType& type = find_content_type(pszName);
    buffer.append(type.m_pszContentType);
    achTypeCode = type.m_achTypeCode;
    buffer.append("\r\n");
    buffer.append("Content-length: ");

    if (std::FILE* file = std::fopen(pszName, "rb"))
    {
        std::fseek(file, 0, SEEK_END);
        const long nSize = std::ftell(file);
        std::fclose(file);
        std::array<char, 24> szSize{};
        std::snprintf(szSize.data(), szSize.size(), "%ld", nSize < 0 ? 0L : nSize);
        buffer.append(szSize.data());
        buffer.append("\r\n\r\n");
    }

    std::fwrite(buffer.m_achBytes.data(), 1, buffer.m_nLength, stream);
    return buffer.m_nLength;
}
