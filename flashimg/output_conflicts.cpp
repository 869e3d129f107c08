#include "output_conflicts.hpp"

#include <array>
#include <cerrno>

namespace
{
struct CRecordFiles
{
    CFileIdentity m_name;
    CFileIdentity m_response;
};

// The response file is written beside its name and then put in the place of
// whatever is there. That must be a regular file the run may read (an earlier
// response), never a directory, a device or a file kept from us.
bool response_file_replaceable(const CFileRecord& record, CConsole& console)
{
    CFile existing;
    if (existing.open_regular(record.m_szResponseName.data()) || existing.error() == ENOENT)
        return true;
    console.report("\nCannot replace response file %s of %s (line %lu): %s; nothing was written\n",
                 record.m_szResponseName.data(), record.m_szName.data(), record.m_nLine,
                 file_error_text(existing.error()));
    return false;
}
} // namespace

bool check_output_conflicts(const CFileTable& table, const CFileIdentity& image, CConsole& console)
{
    std::array<CRecordFiles, kMaxFiles> files{};
    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        const CFileRecord& record = table.m_records[i];
        files[i].m_name = identify_file(record.m_szPath.data());
        files[i].m_response = identify_file(record.m_szResponseName.data());
        if (same_file(files[i].m_response, image))
        {
            console.report("\nImage file %s is the response file of %s (line %lu); nothing was written\n",
                         image.m_pszPath, record.m_szName.data(), record.m_nLine);
            return false;
        }
        if (files[i].m_response.m_bExists && !response_file_replaceable(record, console))
            return false;
    }

    for (std::size_t i = 0; i < table.m_nCount; ++i)
    {
        const CFileRecord& first = table.m_records[i];
        for (std::size_t j = 0; j < table.m_nCount; ++j)
        {
            const CFileRecord& second = table.m_records[j];
            if (i == j)
                continue;
            // A file listed twice writes the same response twice: no conflict.
            if (i < j && same_file(files[i].m_response, files[j].m_response) &&
                !same_file(files[i].m_name, files[j].m_name))
            {
                console.report("\nListed files %s (line %lu) and %s (line %lu) have the same response file %s; "
                             "nothing was written\n",
                             first.m_szName.data(), first.m_nLine, second.m_szName.data(), second.m_nLine,
                             second.m_szResponseName.data());
                return false;
            }
            if (same_file(files[i].m_name, files[j].m_response))
            {
                console.report("\nListed file %s (line %lu) is the response file of %s (line %lu); nothing was written\n",
                             first.m_szName.data(), first.m_nLine, second.m_szName.data(), second.m_nLine);
                return false;
            }
        }
    }
    return true;
}
