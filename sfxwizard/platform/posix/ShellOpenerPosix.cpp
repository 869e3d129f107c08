#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "Environment.h"
#include "ShellOpener.h"

extern char** environ;

namespace {

// How long the opener waits for xdg-open's own verdict. xdg-open normally
// hands the path to the desktop and exits at once, with 0 on success and a
// non-zero status when the file is missing or no application could open it.
// Without a desktop it may instead run a viewer for as long as the user
// reads; one still running after this time has shown the file.
constexpr int kVerdictWaitMilliseconds = 5000;
constexpr int kPollMilliseconds = 20;

// Waits up to kVerdictWaitMilliseconds for the child; true when it is still
// running then or has exited with status 0.
bool AwaitVerdict(pid_t child) {
    const timespec pause{0, kPollMilliseconds * 1000L * 1000L};
    for (int waited = 0; waited < kVerdictWaitMilliseconds; waited += kPollMilliseconds) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        nanosleep(&pause, nullptr);
    }
    return true;
}

// xdg-open hands the path to the desktop's handler for its type: the file
// manager for a folder, the associated application for a file.
class CXdgOpener : public IShellOpener {
public:
    bool Open(const std::string& path) override {
        std::string program = "xdg-open";
        std::string argument = path;
        std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
        // The console wizard ignores SIGPIPE; the opener and what it starts
        // get the default back, as any program started from a shell has it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t child = 0;
        // posix_spawnp reports a program that cannot be found or executed.
        const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            return false;
        }
        return AwaitVerdict(child);
    }

    // posix_spawnp's search: every folder of PATH (an empty entry is the
    // current folder), the C library's default folders when it is unset.
    bool IsAvailable() const override {
        std::string strPath;
        if (!GetEnvironment().GetVariable("PATH", strPath)) {
            strPath = "/bin:/usr/bin";
        }
        std::size_t nStart = 0;
        for (;;) {
            const std::size_t nEnd = strPath.find(':', nStart);
            std::string strFolder = strPath.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart);
            const std::string strProgram = (strFolder.empty() ? std::string(".") : strFolder) + "/xdg-open";
            struct stat info {};
            if (stat(strProgram.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(strProgram.c_str(), X_OK) == 0) {
                return true;
            }
            if (nEnd == std::string::npos) {
                return false;
            }
            nStart = nEnd + 1;
        }
    }
};

}  // namespace

IShellOpener& SystemShellOpener() {
    static CXdgOpener opener;
    return opener;
}
