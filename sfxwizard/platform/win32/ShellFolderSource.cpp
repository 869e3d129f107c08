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
    // Looked up on first use; folders are asked for on the interface thread only.
    SpecialFolderPathFunction* Query() const {
        if (!m_bQueried) {
            m_bQueried = true;
            HMODULE shell = LoadSystemLibrary(L"shell32.dll");
            if (shell != nullptr && GetProcAddress(shell, "SHGetSpecialFolderPathA") != nullptr) {
                m_pQuery = GetLibraryFunction<SpecialFolderPathFunction>(shell, "SHGetSpecialFolderPathW");
            }
        }
        return m_pQuery;
    }

    mutable SpecialFolderPathFunction* m_pQuery = nullptr;
    mutable bool m_bQueried = false;
};

// Made before the program starts, with no code run: no first call has to be
// made safe against others.
constinit CShellFolderSource s_source;
}  // namespace

IFolderSource& SystemFolderSource() {
    return s_source;
}
