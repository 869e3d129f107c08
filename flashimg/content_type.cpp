/*
 * Chooses a listed file's content type and type code from its extension, and names the response
 * file that lies beside it. find_content_type() finds the extension with find_extension_dot(),
 * looks for the first table row that matches it ignoring case, and then lets a types file replace
 * the media type. The type code is still taken from the table, or made from the extension when no
 * row matched. make_response_file_name() uses the same dot search, so both functions agree on what
 * a name's extension is.
 */
#include "content_type.hpp"

#include "types_file.hpp"

#include <cstring>

// The row with nullptr must stay last: find_content_type() returns back() as the fallback and
// skips nullptr extensions during the search. "jpg" and "jpeg" share one code, as do "txt" and
// "text".
const std::array<CContentType, 27> g_contentTypes = {{
    {"txt", "text/plain", {'t', 'e', 'x', 't'}},
    {"gif", "image/gif", {'g', 'i', 'f', 'f'}},
    {"wav", "audio/wav", {'w', 'a', 'v', 'e'}},
    {"jpg", "image/jpeg", {'j', 'p', 'e', 'g'}},
    {"jar", "application/java-archive", {'j', 'a', 'r', 'r'}},
    {"js", "application/x-javascript", {'j', 's', 'j', 's'}},
    {"swf", "application/x-shockwave-flash", {'s', 'w', 'f', 'f'}},
    {"png", "image/png", {'p', 'n', 'g', 'g'}},
    // The common types of a web site, as the system's mime.types names them.
    {"htm", "text/html", {'h', 't', 'm', 'l'}},
    {"html", "text/html", {'h', 't', 'm', 'l'}},
    {"css", "text/css", {'c', 's', 's', 's'}},
    {"mjs", "text/javascript", {'m', 'j', 's', 's'}},
    {"json", "application/json", {'j', 's', 'o', 'n'}},
    {"xml", "application/xml", {'x', 'm', 'l', 'l'}},
    {"svg", "image/svg+xml", {'s', 'v', 'g', 'g'}},
    {"ico", "image/vnd.microsoft.icon", {'i', 'c', 'o', 'o'}},
    {"jpeg", "image/jpeg", {'j', 'p', 'e', 'g'}},
    {"webp", "image/webp", {'w', 'e', 'b', 'p'}},
    {"woff", "font/woff", {'w', 'o', 'f', 'f'}},
    {"woff2", "font/woff2", {'w', 'o', 'f', '2'}},
    {"pdf", "application/pdf", {'p', 'd', 'f', 'f'}},
    {"mp4", "video/mp4", {'m', 'p', '4', '4'}},
    {"wasm", "application/wasm", {'w', 'a', 's', 'm'}},
    {"text", "text/plain", {'t', 'e', 'x', 't'}},
    {"csv", "text/csv", {'c', 's', 'v', 'v'}},
    {"md", "text/markdown", {'m', 'd', 'm', 'd'}},
    {nullptr, "text/html", {'h', 't', 'm', 'l'}},
}};

namespace
{
char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A code for an extension the table does not know: its first four
// characters in lower case, the last one repeated where it is shorter.
std::array<char, 4> made_type_code(const char* pszExtension)
{
    std::array<char, 4> achCode{};
    // cLast starts as 'x', so an empty extension gives "xxxx"; "tar" gives "tarr", and "Woff3"
    // gives "woff".
    char cLast = 'x';
    for (std::size_t i = 0; i < achCode.size(); ++i)
    {
        if (*pszExtension != '\0')
            cLast = ascii_lower(*pszExtension++);
        achCode[i] = cLast;
    }
    return achCode;
}
} // namespace

bool same_extension(const char* pszFirst, const char* pszSecond)
{
    // The loop stops at pszFirst's end or at the first difference; pszSecond's terminator differs
    // from any other character, so it is never read past. "HTML" matches "html", but "htm" does
    // not match "html".
    while (*pszFirst != '\0' && ascii_lower(*pszFirst) == ascii_lower(*pszSecond))
    {
        ++pszFirst;
        ++pszSecond;
    }
    return *pszFirst == '\0' && *pszSecond == '\0';
}

std::size_t find_extension_dot(const char* pszName, std::size_t nLength)
{
    // The search runs backwards and gives up at '/', so "v1.2/readme" has no extension, while
    // "a/b.tar.gz" yields the dot before "gz".
    for (std::size_t i = nLength; i > 0; --i)
    {
        if (pszName[i - 1] == '/')
            break;
        if (pszName[i - 1] == '.')
            return i - 1;
    }
    return nLength;
}

CContentType find_content_type(const char* pszName, const CTypesFile* pTypes)
{
    const std::size_t nLength = std::strlen(pszName);
    const std::size_t nDot = find_extension_dot(pszName, nLength);
    // A name without an extension gets the last row; the types file is not asked.
    if (nDot == nLength)
        return g_contentTypes.back();
    const char* pszExtension = pszName + nDot + 1;
    const CContentType* pRow = &g_contentTypes.back();
    for (const CContentType& row : g_contentTypes)
    {
        if (row.m_pszExtension != nullptr && same_extension(pszExtension, row.m_pszExtension))
        {
            pRow = &row;
            break;
        }
    }
    // A type from the types file wins over the table's media type.
    const char* pszListed = pTypes != nullptr ? pTypes->find(pszExtension) : nullptr;
    if (pszListed == nullptr)
        return *pRow;
    return {pRow->m_pszExtension, pszListed,
            pRow->m_pszExtension != nullptr ? pRow->m_achTypeCode : made_type_code(pszExtension)};
}

bool make_response_file_name(const char* pszName, char* pszOut, std::size_t nSize)
{
    static constexpr char szSuffix[] = ".htp";
    const std::size_t nLength = std::strlen(pszName);
    // sizeof szSuffix counts the terminator: "a.txt" (5 characters) needs 10 bytes and becomes
    // "a_txt.htp".
    if (nLength + sizeof szSuffix > nSize)
        return false;
    std::memcpy(pszOut, pszName, nLength);
    const std::size_t nDot = find_extension_dot(pszName, nLength);
    // Without an extension, ".htp" is simply appended: "README" becomes "README.htp".
    if (nDot < nLength)
        pszOut[nDot] = '_';
    std::memcpy(pszOut + nLength, szSuffix, sizeof szSuffix);
    return true;
}
