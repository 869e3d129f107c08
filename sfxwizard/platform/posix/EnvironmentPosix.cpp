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
            buffer.resize(buffer.size() * 2);
        }
        directory = buffer.data();
        return true;
    }
};
}  // namespace

IEnvironment& SystemEnvironment() {
    static CPosixEnvironment environment;
    return environment;
}
