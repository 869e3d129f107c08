#include "ui/win32/FolderChooser.h"

#include <objbase.h>
#include <shlobj.h>

#include "SystemLibrary.h"
#include "WideText.h"

namespace {

using BrowseFunction = PIDLIST_ABSOLUTE WINAPI(LPBROWSEINFOW);
using PathFromIdListFunction = BOOL WINAPI(PCIDLIST_ABSOLUTE, LPWSTR);
using CoInitializeExFunction = HRESULT WINAPI(LPVOID, DWORD);
using CoUninitializeFunction = void WINAPI();
using CoTaskMemFreeFunction = void WINAPI(LPVOID);

// Opens the browser on the folder it was given, once it is ready.
int CALLBACK OnBrowserEvent(HWND hBrowser, UINT nMessage, LPARAM /*lParam*/, LPARAM lpData) {
    if (nMessage == BFFM_INITIALIZED && lpData != 0) {
        SendMessageW(hBrowser, BFFM_SETSELECTIONW, TRUE, lpData);
    }
    return 0;
}

} // namespace

std::optional<std::string> BrowseForFolder(HWND hOwner, const std::string& title, const std::string& initialPath) {
    // The shell and COM come from the system folder only, on first use, so
    // that the program's import table names no more than it must.
    HMODULE hShell = LoadSystemLibrary(L"shell32.dll");
    HMODULE hOle = LoadSystemLibrary(L"ole32.dll");
    if (hShell == nullptr || hOle == nullptr) {
        return std::nullopt;
    }
    auto* browse = GetLibraryFunction<BrowseFunction>(hShell, "SHBrowseForFolderW");
    auto* pathFromIdList = GetLibraryFunction<PathFromIdListFunction>(hShell, "SHGetPathFromIDListW");
    auto* coInitialize = GetLibraryFunction<CoInitializeExFunction>(hOle, "CoInitializeEx");
    auto* coUninitialize = GetLibraryFunction<CoUninitializeFunction>(hOle, "CoUninitialize");
    auto* coTaskMemFree = GetLibraryFunction<CoTaskMemFreeFunction>(hOle, "CoTaskMemFree");
    if (browse == nullptr || pathFromIdList == nullptr || coInitialize == nullptr || coUninitialize == nullptr ||
        coTaskMemFree == nullptr) {
        return std::nullopt;
    }
    // The newer dialog style needs COM in an apartment of this thread.
    const HRESULT hrCom = coInitialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring wideTitle = ToWide(title);
    const std::wstring wideInitial = ToWide(initialPath);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = hOwner;
    info.pszDisplayName = displayName;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = OnBrowserEvent;
    info.lParam = wideInitial.empty() ? 0 : reinterpret_cast<LPARAM>(wideInitial.c_str());
    info.iImage = -1;
    std::optional<std::string> chosen;
    if (PIDLIST_ABSOLUTE pItem = browse(&info); pItem != nullptr) {
        wchar_t path[MAX_PATH] = {};
        if (pathFromIdList(pItem, path) != FALSE && path[0] != L'\0') {
            chosen = NarrowToUtf8(path);
        }
        coTaskMemFree(pItem);
    }
    if (SUCCEEDED(hrCom)) {
        coUninitialize();
    }
    return chosen;
}
