// file_access.hpp over the C++ standard library alone, for systems without
// POSIX: buffered streams for the data, std::filesystem for what a stream
// cannot tell (whether a path is a regular file, whether two paths are one
// file). The system never copies for us here.

#include "file_access.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <exception>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::FILE* stream(std::intptr_t nHandle)
{
    return reinterpret_cast<std::FILE*>(nHandle);
}

std::intptr_t handle(std::FILE* file)
{
    return file != nullptr ? reinterpret_cast<std::intptr_t>(file) : -1;
}
} // namespace

void CFile::discard()
{
    if (m_nHandle != kNoHandle)
        std::fclose(stream(m_nHandle));
    m_nHandle = kNoHandle;
}

bool CFile::open_regular(const char* pszPath)
{
    std::error_code error;
    const fs::file_status status = fs::status(pszPath, error);
    if (error)
        return fail(error.value());
    if (fs::is_directory(status))
        return fail(EISDIR);
    if (!fs::is_regular_file(status))
        return fail(kErrorNotRegular);
    errno = 0;
    m_nHandle = handle(std::fopen(pszPath, "rb"));
    if (m_nHandle == kNoHandle)
        return fail(errno);
    m_nSize = fs::file_size(pszPath, error);
    return true;
}

// A stream opened for writing is always emptied at once.
bool CFile::open_output(const char* pszPath, EOutputStart)
{
    errno = 0;
    m_nHandle = handle(std::fopen(pszPath, "wb"));
    return m_nHandle != kNoHandle || fail(errno);
}

bool CFile::empty()
{
    return true;
}

bool CFile::create_new(const char* pszPath)
{
    errno = 0;
    // "x": fail rather than open a file that exists.
    m_nHandle = handle(std::fopen(pszPath, "wbx"));
    return m_nHandle != kNoHandle || fail(errno);
}

bool CFile::close()
{
    if (m_nHandle == kNoHandle)
        return true;
    errno = 0;
    const bool bClosed = std::fclose(stream(m_nHandle)) == 0;
    m_nHandle = kNoHandle;
    return bClosed || fail(errno);
}

bool CFile::is_open() const
{
    return m_nHandle != kNoHandle;
}

// A stream has only its position, so it is never read at an offset: the
// callers do not ask (open_duplicate() fails here), and are refused if they do.
bool CFile::open_duplicate(const CFile&)
{
    return fail(ENOSYS);
}

std::ptrdiff_t CFile::read(void* pBuffer, std::size_t nSize, std::uint64_t nOffset)
{
    if (nOffset != kAtPosition)
    {
        fail(ENOSYS);
        return -1;
    }
    errno = 0;
    const std::size_t nRead = std::fread(pBuffer, 1, nSize, stream(m_nHandle));
    if (nRead == 0 && std::ferror(stream(m_nHandle)))
    {
        fail(errno);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(nRead);
}

bool CFile::write_all(const void* pData, std::size_t nSize)
{
    errno = 0;
    return std::fwrite(pData, 1, nSize, stream(m_nHandle)) == nSize || fail(errno);
}

bool CFile::seek(std::uint64_t nOffset)
{
    if (nOffset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return fail(EOVERFLOW);
    errno = 0;
    return std::fseek(stream(m_nHandle), static_cast<long>(nOffset), SEEK_SET) == 0 || fail(errno);
}

std::int64_t CFile::system_copy_from(CFile&, std::uint64_t, std::uint64_t)
{
    return -1;
}

CFileIdentity identify_file(const char* pszPath)
{
    CFileIdentity identity;
    identity.m_pszPath = pszPath;
    const char* pszSlash = std::strrchr(pszPath, '/');
    identity.m_pszLeaf = pszSlash != nullptr ? pszSlash + 1 : pszPath;
    std::error_code error;
    identity.m_bExists = fs::exists(pszPath, error);
    identity.m_bKnown = !error;
    return identity;
}

bool same_file(const CFileIdentity& first, const CFileIdentity& second)
{
    if (!first.m_bKnown || !second.m_bKnown || first.m_bExists != second.m_bExists)
        return false;
    std::error_code error;
    if (first.m_bExists)
    {
        const bool bEquivalent = fs::equivalent(first.m_pszPath, second.m_pszPath, error);
        if (!error)
            return bEquivalent;
        // Files that are neither regular nor directories may not be
        // comparable; their spelling still is.
        error.clear();
    }
    // Names not taken yet: the same place once both are spelled out in full.
    const fs::path firstPath = fs::absolute(first.m_pszPath, error).lexically_normal();
    const fs::path secondPath = fs::absolute(second.m_pszPath, error).lexically_normal();
    return !error && firstPath == secondPath;
}

bool replace_file(const char* pszFrom, const char* pszTo, int& nError)
{
    errno = 0;
    if (std::rename(pszFrom, pszTo) == 0)
        return true;
    // Where renaming onto an existing file is refused, take the old one away
    // first; the moment between leaves no response file rather than a wrong one.
    std::remove(pszTo);
    errno = 0;
    if (std::rename(pszFrom, pszTo) == 0)
        return true;
    nError = errno != 0 ? errno : EIO;
    return false;
}

void remove_file(const char* pszPath)
{
    std::remove(pszPath);
}

bool read_directory(const char* pszPath, bool bFollowLink, DirectoryVisitor visit, void* pContext, int& nError)
{
    nError = 0;
    std::error_code error;
    if (!bFollowLink && fs::is_symlink(fs::symlink_status(pszPath, error)))
    {
        nError = ELOOP;
        return false;
    }
    fs::directory_iterator entries(pszPath, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
    {
        const fs::directory_entry& entry = *entries;
        std::error_code statusError;
        const fs::file_status own = entry.symlink_status(statusError);
        EEntryKind kind = EEntryKind::Other;
        if (fs::is_directory(own))
            kind = EEntryKind::Directory;
        else if (fs::is_regular_file(own) || (fs::is_symlink(own) && fs::is_regular_file(entry.status(statusError))))
            kind = EEntryKind::File;
        std::string strName;
        try
        {
            strName = entry.path().filename().string();
        }
        catch (const std::exception&)
        {
            // A name the narrow character set cannot hold cannot be opened
            // by it either.
            nError = EILSEQ;
            return false;
        }
        if (!visit(pContext, strName.c_str(), kind))
            return false;
    }
    if (error)
    {
        nError = error.value();
        return false;
    }
    return true;
}

// Without a way to ask the system which file a stream writes to, every
// message goes to both streams.
bool same_stream(std::FILE*, std::FILE*)
{
    return false;
}
