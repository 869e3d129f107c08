#include "file_table.hpp"

#include <cstring>

void CFileTable::clear()
{
    m_nCount = 0;
    m_nTotal = 0;
    m_records.fill(CFileRecord{});
    m_abNames.fill(0);
    m_nNamesLength = 0;
}

bool CFileTable::add(const char* pszName, const char* pszResponseName, std::uint32_t nLength,
                     const std::array<char, 4>& achTypeCode)
{
    if (m_nCount == kMaxFiles)
        return false;
    CFileRecord& record = m_records[m_nCount];
    std::strncpy(record.m_szResponseName.data(), pszResponseName, record.m_szResponseName.size() - 1);
    record.m_nLength = nLength;
    record.m_achTypeCode = achTypeCode;

    // The leading zero byte sits at offset 0; each name goes behind the zero
    // byte that ends the one before.
    const std::size_t nName = std::strlen(pszName);
    std::memcpy(m_abNames.data() + m_nNamesLength + 1, pszName, nName);
    m_nNamesLength += nName + 1;

    m_nTotal += nLength;
    ++m_nCount;
    return true;
}
