#pragma once

#include <cstddef>
#include <string>

// An open file descriptor, closed when it goes out of scope.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_nFd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor();

    [[nodiscard]] int Get() const { return m_nFd; }
    // Hands the descriptor over to the caller, who closes it.
    [[nodiscard]] int Release() {
        const int fd = m_nFd;
        m_nFd = -1;
        return fd;
    }

private:
    int m_nFd;
};

// Opens a file for reading only when it is a regular file. The open itself
// does not wait (a FIFO would block it until a writer came), and the type is
// checked on the opened descriptor, so a file swapped after a check cannot
// slip through; devices such as /dev/zero, FIFOs and sockets are refused.
// Throws CPackError naming `what` and the path, with the system's reason.
int OpenRegularFile(const std::string& path, const std::string& what);

// The whole content of a small regular file, at most `limit` bytes; throws
// CPackError naming `what` when the file cannot be read, is not a regular
// file, or is larger.
std::string ReadSmallFile(const std::string& path, const std::string& what, std::size_t limit);

// "1 MiB", "64 KiB", "1024 bytes": a limit as the messages state it.
std::string DescribeByteLimit(std::size_t limit);
