#pragma once

#include "Win32Api.h"

// Loads a library from the system folder only, whatever the process's
// search path; nullptr when it is not there.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The address of an export of a loaded library, as the function type the
// caller names; nullptr when it is missing.
template <class TFunction>
TFunction* GetLibraryFunction(HMODULE library, const char* name) {
    // The one conversion that GetProcAddress's untyped result requires.
    return reinterpret_cast<TFunction*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
