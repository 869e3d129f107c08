// file_access.hpp over POSIX calls, and Linux's copy_file_range where it is
// there.

#include "file_access.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int descriptor(std::intptr_t nHandle)
{
    return static_cast<int>(nHandle);
}
} // namespace

void CFile::discard()
{
    if (m_nHandle >= 0)
        ::close(descriptor(m_nHandle));
    m_nHandle = kNoHandle;
}

namespace
{
// Only a regular file is read: a FIFO would wait for a writer forever and a
// device such as /dev/zero never ends.
int regular_file_error(const struct stat& status)
{
    if (S_ISREG(status.st_mode))
        return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : kErrorNotRegular;
}
} // namespace

bool CFile::open_regular(const char* pszPath)
{
    // Looking first keeps devices from being opened at all (opening some has
    // effects); the check on the open file is the one that counts, since the
    // name may be pointed elsewhere in between.
    struct stat status{};
    if (::stat(pszPath, &status) != 0)
        return fail(errno);
    if (const int nError = regular_file_error(status))
        return fail(nError);
    // O_NONBLOCK: should a FIFO have taken the name meanwhile, the open does
    // not wait for its writer.
    m_nHandle = ::open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_nHandle < 0)
        return fail(errno);
    const int nError = ::fstat(descriptor(m_nHandle), &status) != 0 ? errno : regular_file_error(status);
    if (nError != 0)
    {
        ::close(descriptor(m_nHandle));
        m_nHandle = kNoHandle;
        return fail(nError);
    }
    m_nSize = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool CFile::open_output(const char* pszPath, EOutputStart start)
{
    const int nEmptied = start == EOutputStart::Emptied ? O_TRUNC : 0;
    m_nHandle = ::open(pszPath, O_WRONLY | O_CREAT | nEmptied | O_NOCTTY | O_CLOEXEC, 0666);
    return m_nHandle >= 0 || fail(errno);
}

bool CFile::empty()
{
    struct stat status{};
    if (::fstat(descriptor(m_nHandle), &status) != 0)
        return fail(errno);
    return !S_ISREG(status.st_mode) || ::ftruncate(descriptor(m_nHandle), 0) == 0 || fail(errno);
}

bool CFile::create_new(const char* pszPath)
{
    m_nHandle = ::open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    return m_nHandle >= 0 || fail(errno);
}

bool CFile::open_duplicate(const CFile& other)
{
    // A duplicate shares the position too, which is why it is only read at
    // offsets (pread, copy_file_range with an offset).
    m_nHandle = ::fcntl(descriptor(other.m_nHandle), F_DUPFD_CLOEXEC, 0);
    if (m_nHandle < 0)
        return fail(errno);
    m_nSize = other.m_nSize;
    return true;
}

bool CFile::close()
{
    if (m_nHandle < 0)
        return true;
    const int nResult = ::close(descriptor(m_nHandle));
    m_nHandle = kNoHandle;
    return nResult == 0 || fail(errno);
}

bool CFile::is_open() const
{
    return m_nHandle >= 0;
}

std::ptrdiff_t CFile::read(void* pBuffer, std::size_t nSize, std::uint64_t nOffset)
{
    if (nOffset != kAtPosition && nOffset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    {
        fail(EOVERFLOW);
        return -1;
    }
    for (;;)
    {
        const ssize_t nRead = nOffset == kAtPosition
                                  ? ::read(descriptor(m_nHandle), pBuffer, nSize)
                                  : ::pread(descriptor(m_nHandle), pBuffer, nSize, static_cast<off_t>(nOffset));
        if (nRead >= 0)
            return nRead;
        if (errno != EINTR)
        {
            m_nError = errno;
            return -1;
        }
    }
}

bool CFile::write_all(const void* pData, std::size_t nSize)
{
    const auto* pbData = static_cast<const unsigned char*>(pData);
    while (nSize > 0)
    {
        const ssize_t nWritten = ::write(descriptor(m_nHandle), pbData, nSize);
        if (nWritten < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // A write that takes nothing without an error would loop forever.
        if (nWritten == 0)
            return fail(EIO);
        pbData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

bool CFile::seek(std::uint64_t nOffset)
{
    if (nOffset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return fail(EOVERFLOW);
    return ::lseek(descriptor(m_nHandle), static_cast<off_t>(nOffset), SEEK_SET) >= 0 || fail(errno);
}

std::int64_t CFile::system_copy_from(CFile& source, std::uint64_t nMax, std::uint64_t nSourceOffset)
{
#if defined(__linux__)
    // One call moves at most 1 GiB, so the count fits the return type.
    const std::size_t nChunk = nMax < (std::size_t{1} << 30) ? static_cast<std::size_t>(nMax) : std::size_t{1} << 30;
    if (nSourceOffset != kAtPosition && nSourceOffset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return -1;
    for (;;)
    {
        // The kernel moves an offset it is given instead of the position;
        // this copy of it is thrown away, the caller counts.
        auto nOffset = static_cast<off_t>(nSourceOffset);
        const ssize_t nCopied = ::copy_file_range(descriptor(source.m_nHandle),
                                                  nSourceOffset == kAtPosition ? nullptr : &nOffset,
                                                  descriptor(m_nHandle), nullptr, nChunk, 0);
        if (nCopied >= 0)
            return nCopied;
        // Any failure (files on different file systems, a pipe, an old
        // kernel, but also a full disk) goes to the buffered copy, which
        // then tells a read failure from a write failure.
        if (errno != EINTR)
            return -1;
    }
#else
    (void)source;
    (void)nMax;
    (void)nSourceOffset;
    return -1;
#endif
}

CFileIdentity identify_file(const char* pszPath)
{
    CFileIdentity identity;
    identity.m_pszPath = pszPath;
    const char* pszSlash = std::strrchr(pszPath, '/');
    identity.m_pszLeaf = pszSlash != nullptr ? pszSlash + 1 : pszPath;

    struct stat status{};
    if (::stat(pszPath, &status) == 0)
        identity.m_bExists = true;
    else
    {
        // A name not taken yet is known by its directory and final component.
        if ((errno != ENOENT) || *identity.m_pszLeaf == '\0')
            return identity;
        std::array<char, 4096> szDirectory{};
        const std::size_t nDirectory = pszSlash == nullptr ? 0 : static_cast<std::size_t>(pszSlash - pszPath);
        if (nDirectory >= szDirectory.size())
            return identity;
        if (pszSlash == nullptr)
            szDirectory[0] = '.';
        else if (nDirectory == 0)
            szDirectory[0] = '/';
        else
            std::memcpy(szDirectory.data(), pszPath, nDirectory);
        if (::stat(szDirectory.data(), &status) != 0 || !S_ISDIR(status.st_mode))
            return identity;
    }
    identity.m_bKnown = true;
    identity.m_nDevice = static_cast<std::uint64_t>(status.st_dev);
    identity.m_nInode = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}

bool same_file(const CFileIdentity& first, const CFileIdentity& second)
{
    if (!first.m_bKnown || !second.m_bKnown || first.m_bExists != second.m_bExists ||
        first.m_nDevice != second.m_nDevice || first.m_nInode != second.m_nInode)
        return false;
    return first.m_bExists || std::strcmp(first.m_pszLeaf, second.m_pszLeaf) == 0;
}

bool replace_file(const char* pszFrom, const char* pszTo, int& nError)
{
    if (::rename(pszFrom, pszTo) == 0)
        return true;
    nError = errno;
    return false;
}

void remove_file(const char* pszPath)
{
    ::unlink(pszPath);
}

bool read_directory(const char* pszPath, bool bFollowLink, DirectoryVisitor visit, void* pContext, int& nError)
{
    nError = 0;
    const int nDirectory =
        ::open(pszPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (bFollowLink ? 0 : O_NOFOLLOW));
    if (nDirectory < 0)
    {
        nError = errno;
        return false;
    }
    DIR* pDirectory = ::fdopendir(nDirectory);
    if (pDirectory == nullptr)
    {
        nError = errno;
        ::close(nDirectory);
        return false;
    }
    bool bRead = true;
    for (;;)
    {
        errno = 0;
        const struct dirent* pEntry = ::readdir(pDirectory);
        if (pEntry == nullptr)
        {
            nError = errno;
            bRead = nError == 0;
            break;
        }
        const char* pszName = pEntry->d_name;
        if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0)
            continue;
        // The entry itself first: a link is followed only to a regular file.
        struct stat status{};
        EEntryKind kind = EEntryKind::Other;
        if (::fstatat(nDirectory, pszName, &status, AT_SYMLINK_NOFOLLOW) == 0)
        {
            if (S_ISDIR(status.st_mode))
                kind = EEntryKind::Directory;
            else if (S_ISREG(status.st_mode) ||
                     (S_ISLNK(status.st_mode) && ::fstatat(nDirectory, pszName, &status, 0) == 0 &&
                      S_ISREG(status.st_mode)))
                kind = EEntryKind::File;
        }
        if (!visit(pContext, pszName, kind))
        {
            bRead = false;
            break;
        }
    }
    ::closedir(pDirectory);
    return bRead;
}

bool same_stream(std::FILE* first, std::FILE* second)
{
    struct stat firstStatus{};
    struct stat secondStatus{};
    return ::fstat(::fileno(first), &firstStatus) == 0 && ::fstat(::fileno(second), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}
