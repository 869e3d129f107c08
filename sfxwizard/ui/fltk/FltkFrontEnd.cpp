#include "ui/fltk/FltkFrontEnd.h"

#include <X11/Xlib.h>

std::unique_ptr<CFrontEnd> CreateGraphicalFrontEnd() {
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        return nullptr;
    }
    XCloseDisplay(pDisplay);
    return nullptr;
}
