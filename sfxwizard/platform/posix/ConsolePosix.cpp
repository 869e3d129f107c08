#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Console.h"
#include "LineGatherer.h"
#include "SecretLineOutcome.h"

namespace {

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

// Blocks until fd has something to read (or its end, or an error, which
// the read then tells), or until a signal arrives and isInterrupted() says
// that it was the user's. SIGINT is let through only while waiting, so one
// that comes between the question and the wait still ends the wait; poll,
// unlike read, is never resumed after a signal handler, whatever SA_RESTART
// says.
EByteRead WaitForInput(int fd, const std::function<bool()>& isInterrupted) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    sigset_t whileWaiting = previous;
    sigdelset(&whileWaiting, SIGINT);
    EByteRead result = EByteRead::Byte;
    for (;;) {
        if (isInterrupted && isInterrupted()) {
            result = EByteRead::Interrupted;
            break;
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = ppoll(&wait, 1, nullptr, &whileWaiting);
        if (ready > 0) {
            break;
        }
        if (ready < 0 && errno != EINTR) {
            result = EByteRead::Error;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

// One byte of the source; a source that may have to wait (a terminal, a
// pipe) is waited for first, so that the wait can be interrupted.
EByteRead ReadByte(int fd, bool bMayWait, const std::function<bool()>& isInterrupted, char& c) {
    for (;;) {
        if (bMayWait) {
            if (const EByteRead waited = WaitForInput(fd, isInterrupted); waited != EByteRead::Byte) {
                return waited;
            }
        }
        const ssize_t length = read(fd, &c, 1);
        if (length >= 0) {
            return length == 0 ? EByteRead::End : EByteRead::Byte;
        }
        // EAGAIN: a source opened without blocking had nothing after all.
        if (errno != EINTR && !(bMayWait && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            return EByteRead::Error;
        }
    }
}

// What a password may come from. A device that never ends (/dev/zero), a
// directory or anything else is refused before it is read.
enum class ESourceKind { File, Terminal, Stream, Other };

ESourceKind KindOf(int fd, bool bStandardInput) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return ESourceKind::Other;
    }
    if (S_ISREG(status.st_mode)) {
        return ESourceKind::File;
    }
    if (S_ISCHR(status.st_mode) && isatty(fd) != 0) {
        return ESourceKind::Terminal;
    }
    // A socket only as standard input: some programs start others with a
    // socket pair where a shell would use a pipe.
    if (S_ISFIFO(status.st_mode) || (bStandardInput && S_ISSOCK(status.st_mode))) {
        return ESourceKind::Stream;
    }
    return ESourceKind::Other;
}

ESecretLine ReadFrom(int fd, const std::string& strSource, bool bStandardInput, const char* pszPrompt,
                     const std::function<bool()>& isInterrupted, std::string& strLine, std::string& strError) {
    const ESourceKind kind = KindOf(fd, bStandardInput);
    if (kind == ESourceKind::Other) {
        strError = strSource + ": not a regular file, a terminal or a pipe";
        return ESecretLine::Failed;
    }
    termios saved{};
    const bool bTerminal = kind == ESourceKind::Terminal && tcgetattr(fd, &saved) == 0;
    if (bTerminal) {
        // Echo off (and what was typed ahead dropped) before the prompt
        // shows, so that nothing typed after it is echoed or lost.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
        std::fputs(pszPrompt, stderr);
        std::fflush(stderr);
    }
    const bool bMayWait = kind != ESourceKind::File;
    int nError = 0;
    const ELineGathered gathered = GatherLine(
        [&](char& c) {
            const EByteRead result = ReadByte(fd, bMayWait, isInterrupted, c);
            nError = errno;
            return result;
        },
        kMaxSecretLine, strLine);
    if (bTerminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return SecretLineOutcome(gathered, strSource, std::strerror(nError), strLine, strError);
}

} // namespace

bool IsTerminal(EStandardStream stream) {
    return isatty(DescriptorOf(stream)) != 0;
}

ESecretLine ReadSecretLine(const std::string& path, const char* pszPrompt,
                           const std::function<bool()>& isInterrupted, std::string& strLine,
                           std::string& strError) {
    strLine.clear();
    if (path == "-") {
        return ReadFrom(STDIN_FILENO, "standard input", true, pszPrompt, isInterrupted, strLine, strError);
    }
    // O_NONBLOCK: a FIFO without a writer would hold the open itself, where
    // no signal ends the wait. The descriptor is this program's own, so it
    // may stay non-blocking: the reads wait with poll.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        strError = path + ": " + std::strerror(errno);
        return ESecretLine::Failed;
    }
    const ESecretLine result = ReadFrom(fd, path, false, pszPrompt, isInterrupted, strLine, strError);
    close(fd);
    return result;
}

void UseCallerConsole() {}
