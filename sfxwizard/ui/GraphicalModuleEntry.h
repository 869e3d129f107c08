#pragma once

#include <cstddef>

class CFrontEnd;

// The one entry point of the graphical module (sfxgui.so), which the stub
// carries inside itself and loads only when there is a display.
//
// Returns a front-end allocated with new, or nullptr after writing the
// reason (one line, NUL-terminated, cut to cbWhyNot bytes) into pszWhyNot.
// The caller owns the front-end and deletes it through CFrontEnd's virtual
// destructor. Nothing is thrown across this boundary.
extern "C" using SfxCreateGraphicalFrontEndFn = CFrontEnd* (*)(char* pszWhyNot, std::size_t cbWhyNot);

inline constexpr const char* kGraphicalModuleEntry = "SfxCreateGraphicalFrontEnd";
