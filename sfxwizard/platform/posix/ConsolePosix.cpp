#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Console.h"
#include "LineGatherer.h"

namespace {

constexpr std::size_t kMaxLine = 4095;

int DescriptorOf(EStandardStream stream) {
    switch (stream) {
    case EStandardStream::Input:
        return STDIN_FILENO;
    case EStandardStream::Output:
        return STDOUT_FILENO;
    case EStandardStream::Error:
        break;
    }
    return STDERR_FILENO;
}

// Reads up to the first LF, one byte at a time. False on a read error.
bool ReadOneLine(int fd, std::string& strLine) {
    return GatherLine(
        [fd](char& c) {
            for (;;) {
                const ssize_t length = read(fd, &c, 1);
                if (length >= 0) {
                    return length == 0 ? EByteRead::End : EByteRead::Byte;
                }
                if (errno != EINTR) {
                    return EByteRead::Error;
                }
            }
        },
        kMaxLine, strLine);
}

} // namespace

bool IsTerminal(EStandardStream stream) {
    return isatty(DescriptorOf(stream)) != 0;
}

bool ReadSecretLine(const std::string& path, const char* pszPrompt, std::string& strLine, std::string& strError) {
    if (path != "-") {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            strError = path + ": " + std::strerror(errno);
            return false;
        }
        const bool bRead = ReadOneLine(fd, strLine);
        const int nError = errno;
        close(fd);
        if (!bRead) {
            strError = path + ": " + std::strerror(nError);
        }
        return bRead;
    }
    termios saved{};
    const bool bTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (bTerminal) {
        std::fputs(pszPrompt, stderr);
        std::fflush(stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool bRead = ReadOneLine(STDIN_FILENO, strLine);
    const int nError = errno;
    if (bTerminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!bRead) {
        strError = std::string("standard input: ") + std::strerror(nError);
    }
    return bRead;
}

void UseCallerConsole() {}
