#include "types_file.hpp"

#include "content_type.hpp"
#include "file_access.hpp"

#include <cstring>

namespace
{
// The characters of a token in an HTTP header field (RFC 9110): what a media
// type's two names and an extension may hold. Nothing that could end the
// header line or start a parameter gets into a response.
bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool is_token(const char* pszStart, const char* pszEnd)
{
    if (pszStart == pszEnd)
        return false;
    for (const char* p = pszStart; p != pszEnd; ++p)
    {
        if (!is_token_char(*p))
            return false;
    }
    return true;
}

// type "/" subtype, both tokens.
bool is_media_type(const char* pszType, std::size_t nLength)
{
    const char* pszSlash = static_cast<const char*>(std::memchr(pszType, '/', nLength));
    return nLength <= kMaxMediaTypeLength && pszSlash != nullptr && is_token(pszType, pszSlash) &&
           is_token(pszSlash + 1, pszType + nLength);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

bool CTypesFile::read(const char* pszPath, CConsole& console)
{
    m_nEntries = 0;
    CFile file;
    if (!file.open_regular(pszPath))
    {
        console.report("Cannot open types file: %s: %s\n", pszPath, file_error_text(file.error()));
        return false;
    }
    if (file.size() > kMaxTypesFileSize)
    {
        console.report("Types file %s is too large: more than %zu bytes\n", pszPath, kMaxTypesFileSize);
        return false;
    }
    // One byte more than allowed is asked for, to see a file that grew.
    std::size_t nLength = 0;
    while (nLength < m_achText.size())
    {
        const std::ptrdiff_t nRead = file.read(m_achText.data() + nLength, m_achText.size() - nLength);
        if (nRead < 0)
        {
            console.report("Cannot read types file: %s: %s\n", pszPath, file_error_text(file.error()));
            return false;
        }
        if (nRead == 0)
            break;
        nLength += static_cast<std::size_t>(nRead);
    }
    if (nLength > kMaxTypesFileSize)
    {
        console.report("Types file %s is too large: more than %zu bytes\n", pszPath, kMaxTypesFileSize);
        return false;
    }
    return parse_text(nLength, pszPath, console);
}

bool CTypesFile::parse(const char* pachText, std::size_t nLength, const char* pszPath, CConsole& console)
{
    m_nEntries = 0;
    if (nLength > kMaxTypesFileSize)
    {
        console.report("Types file %s is too large: more than %zu bytes\n", pszPath, kMaxTypesFileSize);
        return false;
    }
    std::memcpy(m_achText.data(), pachText, nLength);
    return parse_text(nLength, pszPath, console);
}

bool CTypesFile::parse_text(std::size_t nLength, const char* pszPath, CConsole& console)
{
    if (parse_lines(nLength, pszPath, console))
        return true;
    m_nEntries = 0;
    return false;
}

bool CTypesFile::parse_lines(std::size_t nLength, const char* pszPath, CConsole& console)
{
    m_achText[nLength] = '\0';
    char* const pszEnd = m_achText.data() + nLength;
    unsigned long nLine = 0;
    for (char* pszLine = m_achText.data(); pszLine < pszEnd;)
    {
        ++nLine;
        char* pszLineEnd = static_cast<char*>(std::memchr(pszLine, '\n', static_cast<std::size_t>(pszEnd - pszLine)));
        if (pszLineEnd == nullptr)
            pszLineEnd = pszEnd;
        char* const pszComment =
            static_cast<char*>(std::memchr(pszLine, '#', static_cast<std::size_t>(pszLineEnd - pszLine)));
        char* const pszContentEnd = pszComment != nullptr ? pszComment : pszLineEnd;

        // Cut the line into words in place: each ends in a zero byte.
        const char* pszType = nullptr;
        for (char* p = pszLine; p < pszContentEnd;)
        {
            while (p < pszContentEnd && is_blank(*p))
                *p++ = '\0';
            if (p == pszContentEnd)
                break;
            char* const pszWord = p;
            while (p < pszContentEnd && !is_blank(*p))
                ++p;
            // Checked before it is cut, so that a zero byte inside is seen.
            const std::size_t nWord = static_cast<std::size_t>(p - pszWord);
            // An extension with a '.' (such as "tar.gz") is kept but never
            // matches: a name's extension starts at its last '.'.
            if (pszType == nullptr ? !is_media_type(pszWord, nWord) : !is_token(pszWord, p))
            {
                console.report("Bad %s in line %lu of types file %s\n", pszType == nullptr ? "media type" : "extension",
                              nLine, pszPath);
                return false;
            }
            *p = '\0';
            if (p < pszContentEnd)
                ++p;
            if (pszType == nullptr)
            {
                pszType = pszWord;
                continue;
            }
            if (m_nEntries == m_entries.size())
            {
                console.report("Too many extensions in types file %s: at most %zu\n", pszPath, m_entries.size());
                return false;
            }
            m_entries[m_nEntries++] = {pszWord, pszType};
        }
        pszLine = pszLineEnd + 1;
    }
    return true;
}

const char* CTypesFile::find(const char* pszExtension) const
{
    for (std::size_t i = 0; i < m_nEntries; ++i)
    {
        if (same_extension(pszExtension, m_entries[i].m_pszExtension))
            return m_entries[i].m_pszContentType;
    }
    return nullptr;
}
