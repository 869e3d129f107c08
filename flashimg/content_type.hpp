#pragma once
// The content type table: which Content-type and four-letter type code a
// listed file gets, chosen by its extension; a types file read with --types
// (types_file.hpp) may name other types.

#include <array>
#include <cstddef>

class CTypesFile;

struct CContentType
{
    const char* m_pszExtension;   // compared whole, ignoring ASCII case; nullptr matches anything
    const char* m_pszContentType; // value of the Content-type header line
    std::array<char, 4> m_achTypeCode; // stored in the image first letter first, no terminator
};

// Rows in the order they are tried; the last row catches every other name.
// The first eight and the last are the tool's original rows.
extern const std::array<CContentType, 27> g_contentTypes;

// Whether two extensions are the same, ASCII letters compared without case.
bool same_extension(const char* pszFirst, const char* pszSecond);

// Index of the '.' that starts the extension of a listed name: the last '.'
// of its final path component (behind the last '/'), or nLength if there is none.
std::size_t find_extension_dot(const char* pszName, std::size_t nLength);

// The type of a listed name: the media type that pTypes (may be nullptr)
// gives its extension, else that of the first row of the table whose
// extension is the name's, else the last row's. The type code is the
// table's for the extension, or made from the extension itself (its first
// four characters in lower case, the last one repeated up to four).
CContentType find_content_type(const char* pszName, const CTypesFile* pTypes = nullptr);

// Forms the response-file name of a listed name: the extension's '.' becomes
// '_' and ".htp" is appended, so the response file lies beside the listed
// file. Returns false (and writes nothing) when it would not fit nSize bytes.
bool make_response_file_name(const char* pszName, char* pszOut, std::size_t nSize);
