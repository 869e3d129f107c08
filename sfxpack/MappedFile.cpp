/*
 * Maps a whole regular file after opening it through OpenRegularFile. The descriptor closes when
 * the constructor returns, while the mapping lives until the destructor unmaps it.
 * SystemErrorText, the shared message helper, is also defined here.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "InputFile.h"
#include "PackErrors.h"

std::string SystemErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }


CMappedFile::CMappedFile(const std::string& path, const std::string& what, EAccess access) {
    const CFileDescriptor file(OpenRegularFile(path, what));
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) {
        throw CPackError(SystemErrorText("cannot read the " + what + " '" + path + "'", errno));
    }
    m_nSize = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file keeps a null pointer and a size of 0.
    if (m_nSize == 0) {
        return;  // nothing to map; the span stays empty
    }
    const int protection = access == EAccess::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* bytes = mmap(nullptr, m_nSize, protection, MAP_PRIVATE, file.Get(), 0);
    if (bytes == MAP_FAILED) {
        m_nSize = 0;
        throw CPackError(SystemErrorText("cannot map the " + what + " '" + path + "'", errno));
    }
    m_pBytes = static_cast<std::uint8_t*>(bytes);
}

CMappedFile::~CMappedFile() {
    if (m_pBytes != nullptr) {
        munmap(m_pBytes, m_nSize);
    }
}
