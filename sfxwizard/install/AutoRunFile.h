#pragma once

#include <string>

// The auto-run file of an installation: where it is and opening it, the
// same for the finish page and the command line.

// The auto-run file (as written in the project, '\' separators allowed)
// joined to the target directory; an absolute one as it is. Empty when the
// result would not fit a path.
[[nodiscard]] std::string CombineAutoRunPath(const std::string& strTargetDir, std::string strAutoRunFile);

// Opens the auto-run file or folder under the target directory with the
// system's opener. False when the path cannot be made, does not exist, or
// the opener failed; the caller says so (message 208).
[[nodiscard]] bool OpenAutoRunFile(const std::string& strTargetDir, const std::string& strAutoRunFile);
