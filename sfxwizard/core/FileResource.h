#pragma once

#include "MemoryFile.h"

// Attaches the file, read-only and at position 0, to the bytes of the named
// embedded block without copying them. False when the block is missing or
// 0 bytes long; the file is then left detached.
bool LoadFileResource(CMemoryFile& file, const char* name);
