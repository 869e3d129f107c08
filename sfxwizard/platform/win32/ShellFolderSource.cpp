#include "Win32Api.h"

#include "FolderSource.h"
#include "PathTraits.h"
#include "SystemLibrary.h"
#include "SystemServices.h"
#include "WideText.h"

namespace {
using SpecialFolderPathFunction = BOOL WINAPI(HWND, LPWSTR, int, BOOL);

// The shell's special folders by number. The shell library is loaded from
// the system folder on first use and only when it offers both the ANSI and
// the wide form of the query: a shell without them (very old systems) has
// no folders at all, and the callers use their substitutes.
class CShellFolderSource : public IFolderSource {
public:
    bool IsAvailable() const override { return Query() != nullptr; }

    bool GetFolder(int folder, std::string& path) const override {
        SpecialFolderPathFunction* query = Query();
        wchar_t buffer[kMaxPath] = {};
        if (query == nullptr || !query(nullptr, buffer, folder, FALSE) || buffer[0] == L'\0') {
            return false;
        }
        path = NarrowToUtf8(buffer);
        return true;
    }

private:
    static SpecialFolderPathFunction* Query() {
        static SpecialFolderPathFunction* const query = [] {
            HMODULE shell = LoadSystemLibrary(L"shell32.dll");
            if (shell == nullptr || GetProcAddress(shell, "SHGetSpecialFolderPathA") == nullptr) {
                return static_cast<SpecialFolderPathFunction*>(nullptr);
            }
            return GetLibraryFunction<SpecialFolderPathFunction>(shell, "SHGetSpecialFolderPathW");
        }();
        return query;
    }
};
}  // namespace

IFolderSource& SystemFolderSource() {
    static CShellFolderSource source;
    return source;
}
