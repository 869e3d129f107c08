/*
 * Serves the process environment, the working directory and the password database through
 * IEnvironment. SystemEnvironment hands every caller the same function-local static instance. Each
 * query returns false on failure and writes its output only on success.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "Environment.h"
#include "SystemServices.h"

namespace {
class CPosixEnvironment : public IEnvironment {
public:
    bool GetVariable(const char* name, std::string& value) const override {
        const char* text = std::getenv(name);
        if (text == nullptr) {
            return false;
        }
        value = text;
        return true;
    }

    bool GetCurrentDirectory(std::string& directory) const override {
        // getcwd has no size query; grow until the path fits.
        std::vector<char> buffer(256);
        while (getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE) {
                return false;
            }
            // Each retry doubles the buffer, 256, 512, 1024 and so on; any other errno, such as a
            // removed working directory, gives false.
            buffer.resize(buffer.size() * 2);
        }
        directory = buffer.data();
        return true;
    }

    // An empty user means the account of the real user ID, not a lookup by name.
    bool GetUserHome(const std::string& user, std::string& home) const override {
        std::vector<char> buffer(1024);
        passwd entry{};
        passwd* pFound = nullptr;
        for (;;) {
            const int error = user.empty()
                                  ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &pFound)
                                  : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &pFound);
            // The buffer grows fourfold, 1024, 4096 and so on up to 1 MiB. An ERANGE at that size
            // ends the loop with pFound null, so the call gives false.
            if (error != ERANGE || buffer.size() >= 1024 * 1024) {
                break;
            }
            buffer.resize(buffer.size() * 4);
        }
        if (pFound == nullptr || pFound->pw_dir == nullptr) {
            return false;
        }
        home = pFound->pw_dir;
        return true;
    }
};
}  // namespace

IEnvironment& SystemEnvironment() {
    static CPosixEnvironment environment;
    return environment;
}
