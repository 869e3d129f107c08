#pragma once

#include <string>

// Replaces a folder macro at the start of a target directory ("./", ".\",
// "[Temp]", "[ProgFiles]", ...) by the folder it names, after trimming the
// value and turning its separators into the platform's own. True when every
// part came from its proper source (or there was no macro); false when a
// substitute folder stood in.
bool ExpandTargetDir(std::string& path);

// Creates the directory named by the text before every separator of the
// path, so the text after the last separator is never created. The result
// is the outcome of the deepest level (false when it already existed); a
// path without separator creates nothing and gives false.
bool CreateDirectoryPath(const std::string& path);
