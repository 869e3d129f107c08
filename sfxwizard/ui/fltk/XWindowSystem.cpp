#include "ui/fltk/XWindowSystem.h"

#include <cstdlib>

#include <FL/Fl_Window.H>
#include <FL/x.H>

bool OpenDisplayForFltk(std::string& strWhyNot) {
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        strWhyNot = std::string("cannot open display \"") + XDisplayName(nullptr) + "\"";
        return false;
    }
    fl_open_display(pDisplay);
    return true;
}

CScaleSettings ReadScaleSettings() {
    CScaleSettings settings;
    settings.m_pszGdkScale = std::getenv("GDK_SCALE");
    settings.m_pszQtScaleFactor = std::getenv("QT_SCALE_FACTOR");
    if (fl_display != nullptr) {
        settings.m_pszXftDpi = XGetDefault(fl_display, "Xft", "dpi");
    }
    return settings;
}

void SetWindowText(Fl_Window& window, const char* pszProperty, const std::string& strValue) {
    if (window.shown() == 0 || fl_display == nullptr) {
        return;
    }
    const Atom property = XInternAtom(fl_display, pszProperty, False);
    const Atom type = XInternAtom(fl_display, "UTF8_STRING", False);
    XChangeProperty(fl_display, fl_xid(&window), property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strValue.data()), static_cast<int>(strValue.size()));
    XFlush(fl_display);
}
