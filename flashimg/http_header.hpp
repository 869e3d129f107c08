#pragma once
// The ready-made HTTP header that starts every response file.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kHttpHeaderBufferSize = 1024;

struct CHttpHeader
{
    std::array<char, kHttpHeaderBufferSize> m_achBytes{};
    std::size_t m_nLength = 0;
};

// Composes the header of a response whose body has nBodySize bytes: status
// line, fixed lines, Content-type pszContentType (the listed file's, see
// find_content_type) and Content-length nBodySize. The caller passes the
// number of bytes that the response actually holds, so the header never
// contradicts its body.
void make_http_header(const char* pszContentType, std::uint64_t nBodySize, CHttpHeader& header);
