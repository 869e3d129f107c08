#pragma once

#include <string>
#include <utility>
#include <vector>

// Two paths of one archive that differ only in the case of their last
// names ("docs/Readme.TXT" and "docs/readme.txt", or the folders "Docs" and
// "docs"): where the target's file system ignores case they are one file or
// folder, and the installation stops at the second (two folders just
// merge there, but their files may meet).
struct CCaseTwin {
    std::string m_strFirst;
    std::string m_strSecond;
};

// The twins among `names` (archive names with "/" separators, a folder's
// with or without its trailing "/"), each pair once, in archive order: a
// folder on the way counts under its own path, and the files below two
// spellings of one folder are not paired again.
[[nodiscard]] std::vector<CCaseTwin> FindCaseTwins(const std::vector<std::string>& names);
