#pragma once

// windows.h for the platform folder. Its character-set macros would rename
// the members of our interfaces that share a name with a Win32 call
// (ITargetDirectory::CreateFile becoming CreateFileW in one file and not
// in the next); every call here names the wide form itself.
#include <windows.h>

#undef CreateDirectory
#undef CreateSymbolicLink
#undef GetCurrentDirectory
#undef CreateFile
#undef ReplaceFile
