#include "wizard/FolderBrowser.h"

#include <optional>

#include "FileSystem.h"
#include "ui/UiContext.h"
#include "install/TrimToExistingPath.h"

bool CFolderBrowser::Browse(std::string& strResult, const std::string& strInitialPath, const std::string& strTitle) {
    // The chooser opens on a folder: a typed path that ends on an existing
    // file starts it in the file's folder, one that exists nowhere at all
    // (a relative text) starts it wherever it likes.
    std::string strStart = strInitialPath;
    TrimToExistingPath(strStart);
    while (!GetFileSystem().IsDirectory(strStart) && RemoveLastPathElement(strStart)) {
    }
    if (!GetFileSystem().IsDirectory(strStart)) {
        strStart.clear();
    }
    std::optional<std::string> chosen = GetUi().ChooseFolder(strTitle, strStart);
    if (!chosen || chosen->empty()) {
        return false;
    }
    strResult = std::move(*chosen);
    return true;
}
