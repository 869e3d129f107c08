/*
 * Turns Ctrl+C into a flag set by a minimal SIGINT handler and lets the input wait react to it
 * without a race. The constructor installs the handler and keeps the previous one for the
 * destructor; IsPending and Take read and clear the flag from ordinary code. WaitReadable blocks
 * SIGINT while it checks the flag, then ppoll unblocks SIGINT only during the wait.
 */
#include "ui/console/InterruptSignal.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>

namespace {

// The flag is a volatile sig_atomic_t because that is what a handler may write and ordinary code
// may read.
volatile std::sig_atomic_t s_nInterrupted = 0;

extern "C" void OnInterruptSignal(int) {
    s_nInterrupted = 1;
}

} // namespace

CInterruptSignal::CInterruptSignal() {
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    // Writes of the output are resumed after the signal; the wait for input
    // (ppoll) is never resumed, so a waiting question sees the request.
    action.sa_flags = SA_RESTART;
    // If sigaction fails, the destructor leaves the SIGINT disposition as it was.
    m_bInstalled = sigaction(SIGINT, &action, &m_previous) == 0;
}

CInterruptSignal::~CInterruptSignal() {
    if (m_bInstalled) {
        sigaction(SIGINT, &m_previous, nullptr);
    }
}

bool CInterruptSignal::IsPending() {
    return s_nInterrupted != 0;
}

bool CInterruptSignal::Take() {
    const bool bPending = s_nInterrupted != 0;
    s_nInterrupted = 0;
    return bPending;
}

EWaitResult WaitReadable(int nFd) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    if (CInterruptSignal::IsPending()) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return EWaitResult::Interrupted;
    }
    sigset_t whileWaiting = previous;
    sigdelset(&whileWaiting, SIGINT);
    pollfd poll{nFd, POLLIN, 0};
    const int nReady = ppoll(&poll, 1, nullptr, &whileWaiting);
    // errno is captured right after ppoll, before restoring the mask can change it.
    const int nError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (nReady > 0) {
        return EWaitResult::Readable;
    }
    if (nReady < 0 && nError == EINTR) {
        // EINTR from any other signal gives Retry; only a pending SIGINT gives Interrupted.
        return CInterruptSignal::IsPending() ? EWaitResult::Interrupted : EWaitResult::Retry;
    }
    return EWaitResult::Failed;
}
