/*
 * Opens and reads input files by descriptor. OpenRegularFile keeps the new descriptor in a
 * CFileDescriptor, so each refusal closes it, and releases it only for a regular file.
 * ReadSmallFile puts it back under a guard of its own and reads to end of file within a limit,
 * which DescribeByteLimit words for its message.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PackErrors.h"

CFileDescriptor::~CFileDescriptor() {
    if (m_nFd >= 0) {
        close(m_nFd);
    }
}

int OpenRegularFile(const std::string& path, const std::string& what) {
    const std::string name = what + " '" + path + "'";
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw CPackError(SystemErrorText("cannot read the " + name, errno));
    }
    // Held from here on so that each throw below closes the descriptor.
    CFileDescriptor file(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        throw CPackError(SystemErrorText("cannot read the " + name, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw CPackError("the " + name + " is not a regular file");
    }
    const int flags = fcntl(fd, F_GETFL);
    // With the type settled, the non-blocking flag is cleared so that reads behave as usual.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw CPackError(SystemErrorText("cannot read the " + name, errno));
    }
    return file.Release();
}

std::string ReadSmallFile(const std::string& path, const std::string& what, std::size_t limit) {
    const CFileDescriptor file(OpenRegularFile(path, what));
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(file.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw CPackError(SystemErrorText("cannot read the " + what + " '" + path + "'", errno));
        }
        if (count == 0) {
            return content;
        }
        // Compared with the room left, which cannot underflow because content never exceeds limit:
        // with a limit of 65536 and 60000 bytes held, a read of 6000 throws.
        if (static_cast<std::size_t>(count) > limit - content.size()) {
            throw CPackError("the " + what + " '" + path + "' is larger than " + DescribeByteLimit(limit));
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string DescribeByteLimit(std::size_t limit) {
    if (limit % (1024 * 1024) == 0) {
        return std::to_string(limit / (1024 * 1024)) + " MiB";
    }
    if (limit % 1024 == 0) {
        return std::to_string(limit / 1024) + " KiB";
    }
    return std::to_string(limit) + " bytes";
}
