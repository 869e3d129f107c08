#pragma once
// The content type table: which Content-type and four-letter type code a
// listed file gets, chosen by its extension.

#include <array>
#include <cstddef>

struct CContentType
{
    const char* m_pszExtension;   // compared whole, ignoring ASCII case; nullptr matches anything
    const char* m_pszContentType; // value of the Content-type header line
    std::array<char, 4> m_achTypeCode; // stored in the image first letter first, no terminator
};

// Rows in the order they are tried; the last row catches every other name.
extern const std::array<CContentType, 9> g_contentTypes;

// Index of the '.' that starts the extension of a listed name: the last '.'
// of its final path component (behind the last '/'), or nLength if there is none.
std::size_t find_extension_dot(const char* pszName, std::size_t nLength);

// The first row whose extension equals the name's extension (ASCII case
// ignored), or the last row.
const CContentType& find_content_type(const char* pszName);

// Forms the response-file name of a listed name: the extension's '.' becomes
// '_' and ".htp" is appended, so the response file lies beside the listed
// file. Returns false (and writes nothing) when it would not fit nSize bytes.
bool make_response_file_name(const char* pszName, char* pszOut, std::size_t nSize);
