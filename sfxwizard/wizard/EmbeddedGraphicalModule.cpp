// The graphical module, deflated, as bytes of the stub itself (built when
// the build has FLTK; SFX_GUI_MODULE_BLOB names the file the build made).
#include "wizard/GraphicalFrontEnd.h"

#ifdef SFX_GUI_MODULE_BLOB

extern "C" const std::uint8_t g_sfxGuiModuleBegin[];
extern "C" const std::uint8_t g_sfxGuiModuleEnd[];

asm(".section .rodata.sfxgui,\"a\",@progbits\n"
    ".balign 16\n"
    ".hidden g_sfxGuiModuleBegin\n"
    ".globl g_sfxGuiModuleBegin\n"
    "g_sfxGuiModuleBegin:\n"
    ".incbin \"" SFX_GUI_MODULE_BLOB "\"\n"
    ".hidden g_sfxGuiModuleEnd\n"
    ".globl g_sfxGuiModuleEnd\n"
    "g_sfxGuiModuleEnd:\n"
    ".previous\n");

std::span<const std::uint8_t> EmbeddedGraphicalModule() {
    return {g_sfxGuiModuleBegin, g_sfxGuiModuleEnd};
}

#else

std::span<const std::uint8_t> EmbeddedGraphicalModule() {
    return {};
}

#endif
