#pragma once

#include <string>

// Shortens the path in place to its deepest part that exists: element by
// element from the end, stopping at an existing path or a directory. A path
// under a folder that does not exist at all ends at the root "/".
void TrimToExistingPath(std::string& path);

// Removes the last element of the path (and the separator before it, except
// the root's). False when there was nothing to remove.
bool RemoveLastPathElement(std::string& path);
