/*
 * Ignores SIGPIPE through sigaction and keeps the previous action, which the destructor restores
 * only if the change succeeded.
 */
#include "ui/console/BrokenPipeSignal.h"

CBrokenPipeSignal::CBrokenPipeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    m_bInstalled = sigaction(SIGPIPE, &action, &m_previous) == 0;
}

CBrokenPipeSignal::~CBrokenPipeSignal() {
    if (m_bInstalled) {
        sigaction(SIGPIPE, &m_previous, nullptr);
    }
}
