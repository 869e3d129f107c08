#include "LibraryLoading.h"
#include "SystemLibrary.h"

// SetDefaultDllDirectories exists since Windows 8 (and on Windows 7 with
// KB2533623); the program imports it by name so that it still starts where
// it is missing, with only the safe search mode of the system.
bool RestrictLibraryLoading() {
    using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto* setDefault =
        kernel != nullptr ? GetLibraryFunction<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories")
                          : nullptr;
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return false;
    }
    // The current directory has no place in a search path either.
    SetDllDirectoryW(L"");
    return true;
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
