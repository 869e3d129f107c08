/*
 * Starts programs for console tests and talks to them. CChildProcess spawns with posix_spawn,
 * giving the child either two pipes or one pseudo-terminal for its input and merged output, and
 * gathers what it reads into m_strOutput. CTerminalProcess uses forkpty and polls its terminal
 * with a time limit. Both reap the child with waitpid, report a death by signal as 128 plus the
 * signal, and kill any child still running in their destructors.
 */
#include "ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kOutputPipeSize = 4096;

// The pointers stay valid only while `strings` lives unchanged; the trailing nullptr ends the list
// as the spawn and exec calls require, and the const_cast is there because they take char*
// const[].
std::vector<char*> PointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& text : strings) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Writes all of `text` unless the reader has gone.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t nWritten = write(fd, text.data(), text.size());
        // An interrupted write is retried; a zero or failed write, such as EPIPE once the reader
        // is gone, drops the rest of the text.
        if (nWritten < 0 && errno == EINTR) {
            continue;
        }
        if (nWritten <= 0) {
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(nWritten));
    }
}

} // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    : CChildProcess(argv, environment, false) {}

CChildProcess::CChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             bool bOnTerminal) {
    // A program that ends without reading its input must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    std::string strTerminal;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // POSIX_SPAWN_SETSIGDEF makes the sigdefault set below take effect; without it an ignored
    // SIGPIPE would stay ignored in the child.
    short nFlags = POSIX_SPAWN_SETSIGDEF;
    if (bOnTerminal) {
        // In a session of its own, the program's first opening of the
        // terminal makes it its controlling terminal.
        const int nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char* pszName = nMaster >= 0 && grantpt(nMaster) == 0 && unlockpt(nMaster) == 0 ? ptsname(nMaster) : nullptr;
        if (pszName == nullptr) {
            throw std::runtime_error("cannot open a pseudo-terminal");
        }
        strTerminal = pszName;
        // The master serves both directions: a close-on-exec duplicate is the input end and the
        // master itself the output end, so the destructor closes each descriptor once.
        input[1] = fcntl(nMaster, F_DUPFD_CLOEXEC, 0);
        output[0] = nMaster;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, strTerminal.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        nFlags |= POSIX_SPAWN_SETSID;
    } else {
        // O_CLOEXEC keeps every pipe end out of the child except the three dup2 copies, so the
        // output reaches end-of-file once the child ends.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create pipes");
        }
        // A small pipe keeps the program close behind what the test has read.
        fcntl(output[0], F_SETPIPE_SZ, kOutputPipeSize);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    }
    // The test ignores SIGPIPE; the program starts as from a shell, with
    // the default (a write into a closed pipe would end it).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, nFlags);
    const std::vector<char*> args = PointersTo(argv);
    const std::vector<char*> env = PointersTo(environment);
    const int nError = posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends; otherwise reading would never see end-of-file and the
    // child would never see the end of its input.
    if (!bOnTerminal) {
        close(input[0]);
        close(output[1]);
    }
    m_nInputFd = input[1];
    m_nOutputFd = output[0];
    if (nError != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + argv.front());
    }
}

// A child still running is killed, then Wait drains its output and reaps it, so no zombie is left.
CChildProcess::~CChildProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_nInputFd >= 0) {
        close(m_nInputFd);
    }
    if (m_nOutputFd >= 0) {
        close(m_nOutputFd);
    }
}

void CChildProcess::WriteInputAndClose(std::string_view input) {
    WriteInput(input);
    close(m_nInputFd);
    m_nInputFd = -1;
}

void CChildProcess::WriteInput(std::string_view input) {
    WriteAll(m_nInputFd, input);
}

void CChildProcess::CloseOutput() {
    if (m_nOutputFd >= 0) {
        close(m_nOutputFd);
        m_nOutputFd = -1;
    }
}

// Blocks until output comes, appends one chunk of up to 4096 bytes and returns true; false on
// end-of-file, an error or an output already closed.
bool CChildProcess::ReadSome() {
    if (m_nOutputFd < 0) {
        return false;
    }
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t nRead = read(m_nOutputFd, chunk.data(), chunk.size());
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            return false;
        }
        m_strOutput.append(chunk.data(), static_cast<std::size_t>(nRead));
        return true;
    }
}

bool CChildProcess::ReadUntil(std::string_view marker) {
    // The whole output so far is searched each time, so a marker split across two reads is still
    // found.
    while (m_strOutput.find(marker) == std::string::npos) {
        if (!ReadSome()) {
            return false;
        }
    }
    return true;
}

void CChildProcess::Signal(int nSignal) const {
    if (m_pid > 0) {
        kill(m_pid, nSignal);
    }
}

int CChildProcess::Wait() {
    // The output is drained before waitpid so that a child blocked on a full pipe can finish.
    while (ReadSome()) {
    }
    int nStatus = 0;
    while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // For example, a child killed by SIGKILL (9) gives 137, and exit(2) gives 2.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

namespace {

// The exit status of a program that ended, as Wait reports it; empty while
// it runs.
std::optional<int> EndedStatus(pid_t& pid) {
    int nStatus = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so `ended` differs from `pid` and
    // nothing is reported.
    while ((ended = waitpid(pid, &nStatus, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (ended != pid) {
        return std::nullopt;
    }
    pid = -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

} // namespace

std::optional<int> CChildProcess::WaitAtMost(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<int> status = EndedStatus(m_pid)) {
            while (ReadSome()) {
            }
            return status;
        }
        // poll with no descriptors only sleeps 10 ms between checks; the output is not read until
        // the child has ended.
        poll(nullptr, 0, 10);
    }
    return std::nullopt;
}

CTerminalProcess::CTerminalProcess(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment) {
    const std::vector<char*> args = PointersTo(argv);
    const std::vector<char*> env = PointersTo(environment);
    // forkpty gives the child a new session with the slave as its controlling terminal and
    // standard streams, and gives the parent the master in m_nTerminalFd.
    m_pid = forkpty(&m_nTerminalFd, nullptr, nullptr, nullptr);
    if (m_pid == 0) {
        // Restores SIGPIPE's default in case the test ignored it, since ignored signals stay
        // ignored across execve.
        signal(SIGPIPE, SIG_DFL);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    if (m_pid < 0) {
        throw std::runtime_error("cannot start " + argv.front() + " on a terminal");
    }
}

CTerminalProcess::~CTerminalProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
    }
    close(m_nTerminalFd);
}

void CTerminalProcess::Type(std::string_view keys) {
    WriteAll(m_nTerminalFd, keys);
}

bool CTerminalProcess::ReadSome(std::chrono::milliseconds limit) {
    pollfd wait{m_nTerminalFd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    std::array<char, 4096> chunk{};
    const ssize_t nRead = read(m_nTerminalFd, chunk.data(), chunk.size());
    // EIO: the program ended and nothing holds the terminal any more.
    if (nRead <= 0) {
        return false;
    }
    m_strOutput.append(chunk.data(), static_cast<std::size_t>(nRead));
    return true;
}

bool CTerminalProcess::ReadUntil(std::string_view marker, std::chrono::milliseconds limit) {
    while (m_strOutput.find(marker) == std::string::npos) {
        if (!ReadSome(limit)) {
            return false;
        }
    }
    return true;
}

std::optional<int> CTerminalProcess::WaitAtMost(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<int> status = EndedStatus(m_pid)) {
            while (ReadSome(std::chrono::milliseconds(0))) {
            }
            return status;
        }
        // Reading while waiting keeps the terminal's buffer from filling and also serves as the 10
        // ms pause.
        ReadSome(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::vector<std::string> ConsoleEnvironment(const std::string& directory) {
    std::vector<std::string> environment;
    std::string strPath = "/usr/bin:/bin";
    // PATH is held back and put last with `directory` in front, so programs there are found first,
    // and DISPLAY and WAYLAND_DISPLAY are dropped. With no PATH in the environment, /usr/bin:/bin
    // is used.
    for (char** ppEntry = environ; *ppEntry != nullptr; ++ppEntry) {
        const std::string_view entry(*ppEntry);
        if (entry.starts_with("PATH=")) {
            strPath = entry.substr(5);
        } else if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) {
            environment.emplace_back(entry);
        }
    }
    environment.push_back("PATH=" + directory + ":" + strPath);
    return environment;
}

int RunToEnd(const std::vector<std::string>& argv, std::string& output) {
    std::vector<std::string> environment;
    for (char** ppEntry = environ; *ppEntry != nullptr; ++ppEntry) {
        environment.emplace_back(*ppEntry);
    }
    CChildProcess child(argv, environment);
    child.WriteInputAndClose({});
    const int nStatus = child.Wait();
    output += child.GetOutput();
    return nStatus;
}
