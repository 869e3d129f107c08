#include "Win32Api.h"

#include <optional>

#include "PathTraits.h"
#include "ShellOpener.h"
#include "SystemLibrary.h"
#include "WideText.h"

namespace {
using ShellExecuteFunction = HINSTANCE WINAPI(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// ShellExecute reports success with a value above 32.
constexpr INT_PTR kShellExecuteSuccess = 32;

// The file manager by its full path: a bare "explorer" would be looked for
// in the program's own folder first, where a download may have put one.
std::optional<std::wstring> ExplorerPath() {
    wchar_t windows[kMaxPath] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, kMaxPath);
    if (length == 0 || length >= kMaxPath) {
        return std::nullopt;
    }
    std::wstring path(windows, length);
    if (path.back() != L'\\') {
        path += L'\\';
    }
    return path + L"explorer.exe";
}

// A folder opens in a file-manager window, anything else with the program
// associated with it; the path is handed over as one argument.
class CShellExecuteOpener : public IShellOpener {
public:
    bool Open(const std::string& path) override {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        HMODULE shell = LoadSystemLibrary(L"shell32.dll");
        auto* execute = shell != nullptr ? GetLibraryFunction<ShellExecuteFunction>(shell, "ShellExecuteW") : nullptr;
        if (!wide || wide->empty() || execute == nullptr) {
            return false;
        }
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return false;
        }
        HINSTANCE result = nullptr;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            const std::optional<std::wstring> explorer = ExplorerPath();
            if (!explorer) {
                return false;
            }
            // A Windows path cannot hold a quote, so quoting makes it one argument.
            std::wstring argument(1, L'"');
            argument += *wide;
            argument += L'"';
            result = execute(nullptr, L"open", explorer->c_str(), argument.c_str(), nullptr, SW_SHOWNORMAL);
        } else {
            result = execute(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        return reinterpret_cast<INT_PTR>(result) > kShellExecuteSuccess;
    }
};

// Made before the program starts, with no code run: no first call has to be
// made safe against others.
constinit CShellExecuteOpener s_opener;
}  // namespace

IShellOpener& SystemShellOpener() {
    return s_opener;
}
