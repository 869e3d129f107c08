#include "http_header.hpp"

#include <cstdio>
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

void append(CHttpHeader& header, const char* psz)
{
    const std::size_t nAdd = std::strlen(psz);
    // Every part is bounded (only fixed texts and a number), so this only
    // guards the buffer.
    const std::size_t nRoom = header.m_achBytes.size() - header.m_nLength;
    const std::size_t nFit = nAdd < nRoom ? nAdd : nRoom;
    std::memcpy(header.m_achBytes.data() + header.m_nLength, psz, nFit);
    header.m_nLength += nFit;
}
} // namespace

void make_http_header(const char* pszContentType, std::uint64_t nBodySize, CHttpHeader& header)
{
    header.m_nLength = 0;
    append(header, kFixedLines);
    append(header, pszContentType);
    append(header, "\r\nContent-length: ");
    std::array<char, 24> szSize{};
    std::snprintf(szSize.data(), szSize.size(), "%llu", static_cast<unsigned long long>(nBodySize));
    append(header, szSize.data());
    append(header, "\r\n\r\n");
}
