#include "content_type.hpp"

#include <cstring>

const std::array<CContentType, 9> g_contentTypes = {{
    {"txt", "text/plain", {'t', 'e', 'x', 't'}},
    {"gif", "image/gif", {'g', 'i', 'f', 'f'}},
    {"wav", "audio/wav", {'w', 'a', 'v', 'e'}},
    {"jpg", "image/jpeg", {'j', 'p', 'e', 'g'}},
    {"jar", "application/java-archive", {'j', 'a', 'r', 'r'}},
    {"js", "application/x-javascript", {'j', 's', 'j', 's'}},
    {"swf", "application/x-shockwave-flash", {'s', 'w', 'f', 'f'}},
    {"png", "image/png", {'p', 'n', 'g', 'g'}},
    {nullptr, "text/html", {'h', 't', 'm', 'l'}},
}};

namespace
{
char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-string comparison; the table holds only lower-case ASCII, so folding
// the name's side is enough and leaves bytes beyond ASCII alone.
bool extension_equals(const char* pszExtension, const char* pszRow)
{
    while (*pszExtension != '\0' && *pszRow != '\0')
    {
        if (ascii_lower(*pszExtension) != *pszRow)
            return false;
        ++pszExtension;
        ++pszRow;
    }
    return *pszExtension == '\0' && *pszRow == '\0';
}
} // namespace

std::size_t find_extension_dot(const char* pszName, std::size_t nLength)
{
    for (std::size_t i = nLength; i > 0; --i)
    {
        if (pszName[i - 1] == '/')
            break;
        if (pszName[i - 1] == '.')
            return i - 1;
    }
    return nLength;
}

const CContentType& find_content_type(const char* pszName)
{
    const std::size_t nLength = std::strlen(pszName);
    const std::size_t nDot = find_extension_dot(pszName, nLength);
    if (nDot < nLength)
    {
        for (const CContentType& row : g_contentTypes)
        {
            if (row.m_pszExtension != nullptr && extension_equals(pszName + nDot + 1, row.m_pszExtension))
                return row;
        }
    }
    return g_contentTypes.back();
}

bool make_response_file_name(const char* pszName, char* pszOut, std::size_t nSize)
{
    static constexpr char szSuffix[] = ".htp";
    const std::size_t nLength = std::strlen(pszName);
    if (nLength + sizeof szSuffix > nSize)
        return false;
    std::memcpy(pszOut, pszName, nLength);
    const std::size_t nDot = find_extension_dot(pszName, nLength);
    if (nDot < nLength)
        pszOut[nDot] = '_';
    std::memcpy(pszOut + nLength, szSuffix, sizeof szSuffix);
    return true;
}
