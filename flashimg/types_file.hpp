#pragma once
// A types file read with --types, in the form of the system's mime.types:
// one media type a line followed by the extensions that take it, separated
// by spaces or tabs; '#' starts a comment. Its types go before the table's.

#include "console.hpp"

#include <array>
#include <cstddef>

inline constexpr std::size_t kMaxTypesFileSize = std::size_t{1} << 20;
inline constexpr std::size_t kMaxTypesEntries = 16384;
// Longer media types are refused; the response header has room for them.
inline constexpr std::size_t kMaxMediaTypeLength = 127;

struct CTypesEntry
{
    const char* m_pszExtension;
    const char* m_pszContentType;
};

class CTypesFile
{
public:
    // Reads and checks the file whole (a regular file of at most
    // kMaxTypesFileSize bytes); false, with the reason printed, when it
    // cannot be read or a line is not of the form above. Nothing of an
    // earlier file is kept.
    bool read(const char* pszPath, CConsole& console);
    // The same for text already in memory, as read() hands it on; the text
    // is copied. pszPath names it in messages.
    bool parse(const char* pachText, std::size_t nLength, const char* pszPath, CConsole& console);

    // The media type the file gives an extension (ASCII case ignored; the
    // first line that names it wins), or nullptr.
    const char* find(const char* pszExtension) const;
    std::size_t size() const { return m_nEntries; }

private:
    // Parses the first nLength bytes of m_achText; a refused file leaves no entry.
    bool parse_text(std::size_t nLength, const char* pszPath, CConsole& console);
    bool parse_lines(std::size_t nLength, const char* pszPath, CConsole& console);

    // The text, its separators overwritten with zero bytes, so that every
    // entry points into it.
    std::array<char, kMaxTypesFileSize + 1> m_achText{};
    std::array<CTypesEntry, kMaxTypesEntries> m_entries{};
    std::size_t m_nEntries = 0;
};
