#pragma once

#include <string>

// Lets the user choose a folder, starting at the deepest existing folder of
// a typed path. One object serves one browse.
class CFolderBrowser {
public:
    // True when the user chose a folder; its path is then in strResult.
    // strInitialPath may be anything the user typed (or empty); strTitle is
    // the chooser's title line.
    bool Browse(std::string& strResult, const std::string& strInitialPath, const std::string& strTitle);
};
