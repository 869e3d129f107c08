#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PackErrors.h"

std::string SystemErrorText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

namespace {
// Closes the descriptor when the constructor is left, by success or by throw.
struct CFileDescriptor {
    int m_nFd;
    ~CFileDescriptor() {
        if (m_nFd >= 0) {
            close(m_nFd);
        }
    }
};
}  // namespace

CMappedFile::CMappedFile(const std::string& path, EAccess access) {
    const CFileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.m_nFd < 0) {
        throw CPackError(SystemErrorText("cannot open '" + path + "'", errno));
    }
    struct stat info {};
    if (fstat(file.m_nFd, &info) != 0) {
        throw CPackError(SystemErrorText("cannot read '" + path + "'", errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw CPackError("'" + path + "' is not a regular file");
    }
    m_nSize = static_cast<std::size_t>(info.st_size);
    if (m_nSize == 0) {
        return;  // nothing to map; the span stays empty
    }
    const int protection = access == EAccess::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* bytes = mmap(nullptr, m_nSize, protection, MAP_PRIVATE, file.m_nFd, 0);
    if (bytes == MAP_FAILED) {
        m_nSize = 0;
        throw CPackError(SystemErrorText("cannot map '" + path + "'", errno));
    }
    m_pBytes = static_cast<std::uint8_t*>(bytes);
}

CMappedFile::~CMappedFile() {
    if (m_pBytes != nullptr) {
        munmap(m_pBytes, m_nSize);
    }
}

std::string ReadSmallFile(const std::string& path, const std::string& what) {
    const std::string failure = "cannot read the " + what + " '" + path + "'";
    const CFileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.m_nFd < 0) {
        throw CPackError(SystemErrorText(failure, errno));
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(file.m_nFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw CPackError(SystemErrorText(failure, errno));
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}
