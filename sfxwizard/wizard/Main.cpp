#include <memory>
#include <string>

#include "Environment.h"
#include "LibraryLoading.h"
#include "ui/FrontEnd.h"
#include "ui/UiContext.h"
#include "wizard/SfxApp.h"
#ifdef SFX_WIN32_FRONT_END
#include "ui/win32/Win32FrontEnd.h"
#else
#include "ui/console/ConsoleFrontEnd.h"
#endif
#ifdef SFX_HAVE_GRAPHICAL_FRONT_END
#include "ui/fltk/FltkFrontEnd.h"
#endif

namespace {

// The graphical wizard when a display is there to show it, else the console.
std::unique_ptr<CFrontEnd> CreateFrontEnd() {
#ifdef SFX_WIN32_FRONT_END
    return CreateWin32FrontEnd();
#else
#ifdef SFX_HAVE_GRAPHICAL_FRONT_END
    const auto isSet = [](const char* pszName) {
        std::string strValue;
        return GetEnvironment().GetVariable(pszName, strValue) && !strValue.empty();
    };
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) {
        if (std::unique_ptr<CFrontEnd> pGraphical = CreateGraphicalFrontEnd()) {
            return pGraphical;
        }
    }
#endif
    return CreateConsoleFrontEnd();
#endif
}

} // namespace

int main() {
    // Before anything can load a library on demand.
    static_cast<void>(RestrictLibraryLoading());
    CSfxApp app;
    const std::unique_ptr<CFrontEnd> pFrontEnd = CreateFrontEnd();
    CUiContext ui(*pFrontEnd);
    app.InitInstance();
    return app.GetExitCode();
}
