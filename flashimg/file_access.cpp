// What the implementations of file_access.hpp share.

#include "file_access.hpp"

#include <cerrno>
#include <cstring>

// kErrorNotRegular is no errno value, so it gets its own text before strerror is asked.
const char* file_error_text(int nError)
{
    return nError == kErrorNotRegular ? "not a regular file" : std::strerror(nError);
}

bool CFile::fail(int nError)
{
    // A stream that failed without saying why still failed.
    m_nError = nError != 0 ? nError : EIO;
    return false;
}

CFile::~CFile()
{
    discard();
}

// Taking the handle away from other keeps its destructor from closing the file that this object
// now holds.
CFile::CFile(CFile&& other) noexcept : m_nHandle(other.m_nHandle), m_nSize(other.m_nSize), m_nError(other.m_nError)
{
    other.m_nHandle = kNoHandle;
}

CFile& CFile::operator=(CFile&& other) noexcept
{
    // Without this check, a self-move would let discard() close the very handle it then keeps.
    if (this != &other)
    {
        discard();
        m_nHandle = other.m_nHandle;
        m_nSize = other.m_nSize;
        m_nError = other.m_nError;
        other.m_nHandle = kNoHandle;
    }
    return *this;
}
