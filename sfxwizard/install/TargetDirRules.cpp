/*
 * Turns a typed target directory into a path that can be checked. TrimTargetDir and
 * ExpandHomeDirectory edit the text in place, and TargetDirTextError then judges the result.
 * FreeSpaceFor queries the deepest existing part of the path. HasEnoughSpace treats an unknown
 * size (0) on either side as enough.
 */
#include "install/TargetDirRules.h"

#include <algorithm>

#include "Environment.h"
#include "FileSystem.h"
#include "Paths.h"
#include "install/TrimToExistingPath.h"
#include "resources/ResourceIds.h"

void TrimTargetDir(std::string& path) {
    const char* const kBlanks = " \t\r\n\v\f";
    const std::size_t nFirst = path.find_first_not_of(kBlanks);
    if (nFirst == std::string::npos) {
        path.clear();
        return;
    }
    // Cuts the blanks at both ends before the trailing slashes are examined, so a separator
    // followed by spaces is still removed.
    path = path.substr(nFirst, path.find_last_not_of(kBlanks) - nFirst + 1);
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    // The size guard keeps a lone "/" root. Backslashes have no such guard, so "/opt/app\\"
    // becomes "/opt/app" and "\\" becomes empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
}

void ExpandHomeDirectory(std::string& path) {
    if (path.empty() || path.front() != '~') {
        return;
    }
    // The user name ends at the first '/' or platform separator. Because npos is the largest
    // size_t, min picks any real position, and with neither the name runs to the end.
    const std::size_t nEnd = std::min(path.find('/', 1), path.find(kPathSeparator, 1));
    const std::string strUser = path.substr(1, nEnd == std::string::npos ? std::string::npos : nEnd - 1);
    const IEnvironment& environment = GetEnvironment();
    std::string strHome;
    // An empty name tries HOME first and falls back to the user database when HOME is unset or
    // empty. A named user is looked up only in the database.
    const bool bFound = (strUser.empty() && environment.GetVariable("HOME", strHome) && !strHome.empty()) ||
                        environment.GetUserHome(strUser, strHome);
    if (!bFound || strHome.empty()) {
        return;
    }
    // "~/x" under a home of "/home/u/" is "/home/u/x", under "/" it is "/x".
    std::string strRest = nEnd == std::string::npos ? std::string() : path.substr(nEnd);
    // Trailing separators of the home are dropped only when something follows the name. So a bare
    // "~" with home "/" stays "/" rather than becoming empty.
    while (!strRest.empty() && !strHome.empty() && (strHome.back() == '/' || strHome.back() == kPathSeparator)) {
        strHome.pop_back();
    }
    path = strHome + strRest;
}

int TargetDirTextError(const std::string& path) {
    if (path.empty() || path.front() == '[') {
        return IDS_ERR_DIR_INVALID;
    }
    if (IsRelativePath(path)) {
        return IDS_ERR_DIR_RELATIVE;
    }
    return 0;
}

std::uint64_t FreeSpaceFor(const std::string& path) {
    std::uint64_t nFree = 0;
    // A relative path has no volume to ask about, so it yields 0, meaning unknown.
    if (!IsRelativePath(path)) {
        std::string strExisting = path;
        TrimToExistingPath(strExisting);
        if (!GetFileSystem().GetFreeDiskSpace(strExisting, nFree)) {
            nFree = 0;
        }
    }
    return nFree;
}

// The required space is read as unsigned, as the size text shows it.
bool HasEnoughSpace(std::int64_t nRequired, std::uint64_t nFree) {
    // With 5000 required, 5000 free gives false and 5001 free gives true. A negative requirement
    // casts to a huge unsigned value, so it fails whenever the free space is known.
    return nRequired == 0 || nFree == 0 || static_cast<std::uint64_t>(nRequired) < nFree;
}
