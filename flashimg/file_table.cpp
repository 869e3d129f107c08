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

bool CFileTable::add(const CFileRecord& record)
{
    if (m_nCount == kMaxFiles)
        return false;
    CFileRecord& added = m_records[m_nCount];
    added = record;
    added.m_szName.back() = '\0';
    added.m_szPath.back() = '\0';
    added.m_szResponseName.back() = '\0';

    // The leading zero byte sits at offset 0; each name goes behind the zero
    // byte that ends the one before.
    const std::size_t nName = std::strlen(added.m_szName.data());
    std::memcpy(m_abNames.data() + m_nNamesLength + 1, added.m_szName.data(), nName);
    m_nNamesLength += nName + 1;

    m_nTotal += record.m_nLength;
    ++m_nCount;
    return true;
}
