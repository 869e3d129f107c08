/*
 * Turns backslashes into slashes and tells relative from absolute POSIX paths.
 */
#include <algorithm>

#include "Paths.h"

void NormalizeProjectPath(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

// An empty path counts as relative.
bool IsRelativePath(const std::string& path) { return path.empty() || path.front() != '/'; }
