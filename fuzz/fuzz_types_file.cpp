// flashimg's types file: any bytes are read or refused without a fault, and
// whatever type a name then gets is one an HTTP header can carry.

#include "content_type.hpp"
#include "types_file.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
CTypesFile g_types;

bool is_header_value(const char* pszType)
{
    for (const char* p = pszType; *p != '\0'; ++p)
    {
        if (*p <= ' ' || *p >= 0x7F || *p == ':' || *p == ';')
            return false;
    }
    return std::strchr(pszType, '/') != nullptr && std::strlen(pszType) <= kMaxMediaTypeLength;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nSize)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    CConsole console(sink);
    if (!g_types.parse(reinterpret_cast<const char*>(pbData), nSize, "fuzz", console))
        return 0;
    // Names whose extensions the input is likely to hold: its own words.
    for (const char* pszName : {"a.css", "b.HTML", "c", "d.x", "e.7z", "f.tar.gz", "g.woff2"})
    {
        const CContentType type = find_content_type(pszName, &g_types);
        if (!is_header_value(type.m_pszContentType))
            std::abort();
    }
    return 0;
}
