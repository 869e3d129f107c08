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
    std::array<char, 4> m_achTypeCode{}; // the listed file's type code in the image
};

// Composes the header for the listed file pszName whose body has nBodySize
// bytes: status line, fixed lines, Content-type from its extension and
// Content-length nBodySize. The caller passes the number of bytes that the
// response actually holds, so the header never contradicts its body.
void make_http_header(const char* pszName, std::uint64_t nBodySize, CHttpHeader& header);
