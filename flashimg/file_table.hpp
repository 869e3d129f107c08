#pragma once
// What the first half of a run hands to the image writer: one record per
// file that enters the image, in list order, and the names behind one
// another in the layout of the image's filename header. Fixed-size, so a
// run allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kMaxFiles = 64;
inline constexpr std::size_t kMaxNameLength = 250;
// A site folder (--dir) goes in front of each name to open it.
inline constexpr std::size_t kMaxSiteLength = 1024;
inline constexpr std::size_t kMaxPathLength = kMaxSiteLength + 1 + kMaxNameLength;
// The path with ".htp" appended and a terminating zero.
inline constexpr std::size_t kResponseNameSize = kMaxPathLength + 5;
inline constexpr std::size_t kFilenameHeaderSize = 16320;

struct CFileRecord
{
    std::array<char, kMaxNameLength + 1> m_szName{};  // as stored in the image
    std::array<char, kMaxPathLength + 1> m_szPath{};  // where the file is opened: the name, behind its site folder
    std::array<char, kResponseNameSize> m_szResponseName{}; // the response file's path
    unsigned long m_nLine = 0;            // where the list names the file
    std::uint64_t m_nBodySize = 0;        // the listed file's size when it was opened
    std::uint32_t m_nLength = 0;          // header plus file bytes
    const char* m_pszContentType = nullptr; // static text of the table or of the types file
    std::array<char, 4> m_achTypeCode{};
};

struct CFileTable
{
    std::uint16_t m_nCount = 0;
    std::uint32_t m_nTotal = 0;           // sum of all response lengths
    std::array<CFileRecord, kMaxFiles> m_records{};
    // A zero byte, then each name followed by a zero byte; zero-filled beyond.
    std::array<unsigned char, kFilenameHeaderSize> m_abNames{};
    // Bytes up to, not including, the zero byte that ends the last name.
    std::size_t m_nNamesLength = 0;

    void clear();
    // Counts a file (its name, response-file name and length taken from
    // record); false, with nothing changed, when the table is full. The
    // caller keeps the name within kMaxNameLength.
    bool add(const CFileRecord& record);
};
