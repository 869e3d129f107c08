/*
 * Expands a target directory's leading macro into a real folder, taken from the environment, the
 * file system or the folder source, and creates chains of directories. ExpandTargetDir trims and
 * normalizes the path, then tests "./", then "[Temp]", then the macro table, and joins the found
 * folder, a separator and the rest. A false result means a fallback folder stood in.
 */
#include "TargetPaths.h"

#include "Environment.h"
#include "FileSystem.h"
#include "FolderSource.h"
#include "Paths.h"
#include "StringHelpers.h"

namespace {
struct CFolderMacro {
    const char* m_pszMacro;
    const char* m_pszFallback;  // nullptr: the current directory stands in
    int m_nFolder;
};

// In the order they are tested; ended by an empty record.
constexpr CFolderMacro kFolderMacros[] = {
    {"[Windows]", nullptr, FolderWindows},
    {"[WinSystem]", nullptr, FolderSystem},
    {"[ProgFiles]", kProgramFilesFallback, FolderProgramFiles},
    {"[MyDocuments]", nullptr, FolderPersonal},
    {"[MyDesktop]", nullptr, FolderDesktopDirectory},
    {"[MyStartMenuProgs]", nullptr, FolderPrograms},
    {"[MyMusic]", nullptr, FolderMyMusic},
    {"[MyVideo]", nullptr, FolderMyVideo},
    {"[MyPictures]", nullptr, FolderMyPictures},
    {"[CommonDocuments]", nullptr, FolderCommonDocuments},
    {"[CommonDesktop]", nullptr, FolderCommonDesktopDirectory},
    {"[CommonStartMenuProgs]", nullptr, FolderCommonPrograms},
    {"[CommonMusic]", nullptr, FolderCommonMusic},
    {"[CommonVideo]", nullptr, FolderCommonVideo},
    {"[CommonPictures]", nullptr, FolderCommonPictures},
    {nullptr, nullptr, 0},
};

// rfind from position 0 can only match at the very start.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The current directory without trailing separators, so that the root
// becomes empty and joins to "/...". When it cannot be obtained, "." keeps
// the result relative (a target the user must correct) and the flag false.
std::string CurrentDirectoryForJoin(bool& result) {
    std::string directory;
    if (!GetEnvironment().GetCurrentDirectory(directory)) {
        result = false;
        return ".";
    }
    // "/home/u/" becomes "/home/u"; "/" becomes empty, which ExpandTargetDir turns back into the
    // root when it stands alone.
    while (!directory.empty() && IsPathSeparator(directory.back())) {
        directory.pop_back();
    }
    return directory;
}

// The first variable that names an existing folder.
std::string TempFolder(bool& result) {
    std::string value;
    for (const char* name : kTempVariables) {
        // An unset or empty variable, or one naming no directory, passes on to the next name.
        if (GetEnvironment().GetVariable(name, value) && !value.empty() && GetFileSystem().IsDirectory(value)) {
            return value;
        }
    }
    result = false;
    return kTempFallback;
}
}  // namespace

bool ExpandTargetDir(std::string& path) {
    bool result = true;
    path = TrimmedPart(path, 0, path.size());
    NormalizeProjectPath(path);

    if (path.empty()) {
        path = CurrentDirectoryForJoin(result);
        if (path.empty()) {
            path.assign(1, kPathSeparator);  // the root stays itself
        }
        return result;
    }

    std::string folder;
    std::size_t macroLength = 0;
    // For "./x", macroLength 1 leaves the separator in place, so the result is the current
    // directory followed by "/x".
    if (path.size() >= 2 && path[0] == '.' && IsPathSeparator(path[1])) {
        macroLength = 1;
        folder = CurrentDirectoryForJoin(result);
    } else if (StartsWith(path, "[Temp]")) {
        macroLength = 6;
        folder = TempFolder(result);
    } else {
        const CFolderMacro* macro = kFolderMacros;
        // The first macro in table order that starts the path wins.
        while (macro->m_pszMacro != nullptr && !StartsWith(path, macro->m_pszMacro)) {
            ++macro;
        }
        if (macro->m_pszMacro == nullptr) {
            // No macro: the trimmed and normalized path stays as it is, counted as success.
            return true;
        }
        macroLength = std::char_traits<char>::length(macro->m_pszMacro);
        const IFolderSource& source = GetFolderSource();
        // When the folder source is unavailable or fails, result is already false, and [ProgFiles]
        // takes its own fallback while the others take the current directory.
        result = source.IsAvailable() && source.GetFolder(macro->m_nFolder, folder);
        if (!result) {
            folder = macro->m_pszFallback != nullptr ? std::string(macro->m_pszFallback)
                                                     : CurrentDirectoryForJoin(result);
        }
    }

    // "[Temp]foo" gets a separator inserted, giving the temp folder, "/", "foo"; "[Temp]/foo"
    // already has one; "[Temp]" alone ends in one.
    if (macroLength == path.size() || !IsPathSeparator(path[macroLength])) {
        folder += kPathSeparator;
    }
    folder.append(path, macroLength, std::string::npos);
    path.swap(folder);
    return result;
}

bool CreateDirectoryPath(const std::string& path) {
    bool result = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsPathSeparator(path[i])) {
            // Each call's outcome replaces the last one's, so for "a/b/c" only the creation of
            // "a/b" decides the result.
            result = GetFileSystem().CreateDirectory(path.substr(0, i));
        }
    }
    return result;
}
