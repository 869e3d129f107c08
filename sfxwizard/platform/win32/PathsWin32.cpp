#include <algorithm>

#include "Paths.h"

// Windows takes either slash; the program writes backslashes, the only
// separator that CreateDirectoryPath splits at.
void NormalizeProjectPath(std::string& path) { std::replace(path.begin(), path.end(), '/', '\\'); }

// As the shell judges it: a path that starts with a backslash (the root of
// the current drive, or a UNC name) or has a drive letter is not relative.
bool IsRelativePath(const std::string& path) {
    if (!path.empty() && path.front() == '\\') {
        return false;
    }
    return !(path.size() >= 2 && path[1] == ':');
}
