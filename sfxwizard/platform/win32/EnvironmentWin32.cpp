#include "Win32Api.h"

#include "Environment.h"
#include "PathTraits.h"
#include "SystemServices.h"
#include "WideText.h"

namespace {
// Values and the current directory are read into buffers of kMaxPath
// characters, as the classic calls do: a longer value could not be part of
// a usable path anyway, and counts as not there.
class CWin32Environment : public IEnvironment {
public:
    bool GetVariable(const char* name, std::string& value) const override {
        const std::optional<std::wstring> wideName = WidenUtf8(name);
        if (!wideName || wideName->empty()) {
            return false;
        }
        wchar_t buffer[kMaxPath];
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName->c_str(), buffer, kMaxPath);
        if (length >= kMaxPath || (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)) {
            return false;
        }
        value = NarrowToUtf8(std::wstring_view(buffer, length));
        return true;
    }

    bool GetCurrentDirectory(std::string& directory) const override {
        wchar_t buffer[kMaxPath];
        const DWORD length = GetCurrentDirectoryW(kMaxPath, buffer);
        if (length == 0 || length >= kMaxPath) {
            return false;
        }
        directory = NarrowToUtf8(std::wstring_view(buffer, length));
        return true;
    }

    // The profile folder of the user running the program; other users'
    // folders are not looked up.
    bool GetUserHome(const std::string& user, std::string& home) const override {
        return user.empty() && GetVariable("USERPROFILE", home) && !home.empty();
    }
};

// Made before the program starts, with no code run: no first call has to be
// made safe against others.
constinit CWin32Environment s_environment;
}  // namespace

IEnvironment& SystemEnvironment() {
    return s_environment;
}
