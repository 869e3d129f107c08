#include <spawn.h>

#include <array>

#include "ShellOpener.h"

extern char** environ;

namespace {

// xdg-open hands the path to the desktop's handler for its type: the file
// manager for a folder, the associated application for a file. It is not
// waited for: with no desktop it may run a text-mode viewer for as long as
// the user reads, and the wizard ends right after starting it anyway.
class CXdgOpener : public IShellOpener {
public:
    bool Open(const std::string& path) override {
        std::string program = "xdg-open";
        std::string argument = path;
        std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
        pid_t child = 0;
        // posix_spawnp reports a program that cannot be found or executed.
        return posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
    }
};

}  // namespace

IShellOpener& SystemShellOpener() {
    static CXdgOpener opener;
    return opener;
}
