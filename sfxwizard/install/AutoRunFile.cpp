/*
 * Builds the full path of the project's auto-run entry and opens it. CombineAutoRunPath joins a
 * relative entry to the target directory and keeps an absolute one as it is. OpenAutoRunFile
 * refuses an empty result or a missing path before it calls the shell opener.
 */
#include "install/AutoRunFile.h"

#include "FileSystem.h"
#include "Paths.h"
#include "ShellOpener.h"

std::string CombineAutoRunPath(const std::string& strTargetDir, std::string strAutoRunFile) {
    // A project written on Windows may separate the levels with '\'.
    NormalizeProjectPath(strAutoRunFile);
    std::string strPath;
    if (!IsRelativePath(strAutoRunFile)) {
        strPath = strAutoRunFile;
    } else {
        strPath = strTargetDir;
        // A separator is added only when the directory lacks one, so "/opt/app/" and "/opt/app"
        // both lead to "/opt/app/run.sh". An empty directory yields a separator followed by the
        // entry.
        if (strPath.empty() || strPath.back() != kPathSeparator) {
            strPath += kPathSeparator;
        }
        strPath += strAutoRunFile;
    }
    // A path of kMaxPath units or more becomes empty, and OpenAutoRunFile reports that as failure.
    return strPath.size() < kMaxPath ? strPath : std::string();
}

bool OpenAutoRunFile(const std::string& strTargetDir, const std::string& strAutoRunFile) {
    const std::string strPath = CombineAutoRunPath(strTargetDir, strAutoRunFile);
    // Short-circuit order means the opener is called only for a path that exists.
    return !strPath.empty() && GetFileSystem().PathExists(strPath) && GetShellOpener().Open(strPath);
}
