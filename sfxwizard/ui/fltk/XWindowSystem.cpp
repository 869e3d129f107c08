#include "ui/fltk/XWindowSystem.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace {

// How long the X server has to answer a new connection.
constexpr auto kAnswerLimit = std::chrono::seconds(3);

// What the thread that opens the display and the one that waits for it
// share; whichever of them lets go last frees it.
struct SOpening {
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_bAnswered = false;
    bool m_bGivenUp = false;
    Display* m_pDisplay = nullptr;
};

// XOpenDisplay, on a thread of its own, for at most kAnswerLimit. The call
// waits for the server's answer without any limit: a stopped server (its
// socket still takes connections) or a program that listens and never
// answers would hold the wizard for ever. A thread that is given up stays
// behind, blocked, until the answer comes or the process ends; a display
// that it opens after that is never used.
Display* OpenWithinLimit(bool& bAnswered) {
    const auto pOpening = std::make_shared<SOpening>();
    try {
        std::thread([pOpening] {
            Display* const pDisplay = XOpenDisplay(nullptr);
            const std::lock_guard lock(pOpening->m_mutex);
            pOpening->m_bAnswered = true;
            if (!pOpening->m_bGivenUp) {
                pOpening->m_pDisplay = pDisplay;
            }
            pOpening->m_answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: without a limit, as Xlib does it.
        bAnswered = true;
        return XOpenDisplay(nullptr);
    }
    std::unique_lock lock(pOpening->m_mutex);
    bAnswered = pOpening->m_answered.wait_for(lock, kAnswerLimit, [&] { return pOpening->m_bAnswered; });
    pOpening->m_bGivenUp = !bAnswered;
    return pOpening->m_pDisplay;
}

} // namespace

bool OpenDisplayForFltk(std::string& strWhyNot) {
    bool bAnswered = false;
    Display* const pDisplay = OpenWithinLimit(bAnswered);
    if (!bAnswered) {
        strWhyNot = std::string("the display \"") + XDisplayName(nullptr) + "\" did not answer within " +
                    std::to_string(kAnswerLimit.count()) + " seconds";
        return false;
    }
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
