/*
 * Walks a path up to its deepest existing ancestor. RemoveLastPathElement cuts one level per call.
 * TrimToExistingPath repeats it until the path exists, is a directory, or nothing is left to cut.
 */
#include "install/TrimToExistingPath.h"

#include "FileSystem.h"
#include "Paths.h"

bool RemoveLastPathElement(std::string& path) {
    const std::size_t nSeparator = path.rfind(kPathSeparator);
    if (nSeparator == std::string::npos) {
        if (path.empty()) {
            return false;
        }
        // A single relative element becomes empty, and an empty path reports false.
        path.clear();
        return true;
    }
    // A separator at index 0 is the root: "/a" becomes "/", while "/" itself cannot shrink.
    if (nSeparator == 0) {
        if (path.size() == 1) {
            return false;
        }
        path.resize(1);
        return true;
    }
    path.resize(nSeparator);
    return true;
}

void TrimToExistingPath(std::string& path) {
    const IFileSystem& fileSystem = GetFileSystem();
    if (fileSystem.PathExists(path)) {
        return;
    }
    // All the work is in the condition. With only /opt existing, "/opt/new/sub" becomes "/opt/new"
    // and then "/opt".
    while (!fileSystem.IsDirectory(path) && RemoveLastPathElement(path) && !fileSystem.PathExists(path)) {
    }
}
