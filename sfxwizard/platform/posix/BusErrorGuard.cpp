#include "BusErrorGuard.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>

namespace {

// Where the guarded work of this thread returns to, and what it may touch.
struct SGuard {
    sigjmp_buf m_jump;
    std::uintptr_t m_nBegin;
    std::uintptr_t m_nEnd;
};

// Read by the signal handler: the program's own thread-local storage, set
// up before the thread runs any of our code, so reading it there is safe.
thread_local SGuard* t_pGuard = nullptr;
struct sigaction s_previous {};

extern "C" void OnBusError(int nSignal, siginfo_t* pInfo, void*) {
    SGuard* const pGuard = t_pGuard;
    const auto nAddress = reinterpret_cast<std::uintptr_t>(pInfo->si_addr);
    // si_code > 0: a fault raised by the kernel, not a signal sent by kill.
    if (pGuard != nullptr && pInfo->si_code > 0 && nAddress >= pGuard->m_nBegin && nAddress < pGuard->m_nEnd) {
        siglongjmp(pGuard->m_jump, 1);
    }
    // Not ours: the disposition from before takes it. A fault happens again
    // as soon as this handler returns; a sent signal is sent again, and
    // stays pending until then.
    sigaction(SIGBUS, &s_previous, nullptr);
    if (pInfo->si_code <= 0) {
        raise(nSignal);
    }
}

// The handler for one guarded call, and the one from before put back.
class CBusErrorHandler {
public:
    CBusErrorHandler() {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        m_bInstalled = sigaction(SIGBUS, &action, &s_previous) == 0;
    }
    ~CBusErrorHandler() {
        if (m_bInstalled) {
            sigaction(SIGBUS, &s_previous, nullptr);
        }
    }
    CBusErrorHandler(const CBusErrorHandler&) = delete;
    CBusErrorHandler& operator=(const CBusErrorHandler&) = delete;

private:
    bool m_bInstalled = false;
};

} // namespace

bool RunGuardingMapping(std::span<std::uint8_t> region, const std::function<void()>& work) {
    const CBusErrorHandler handler;
    SGuard guard{};
    guard.m_nBegin = reinterpret_cast<std::uintptr_t>(region.data());
    guard.m_nEnd = guard.m_nBegin + region.size();
    // The jump lands here, skipping only the frames of `work` (and of the
    // function object that calls it, which hold nothing to destroy).
    if (sigsetjmp(guard.m_jump, 1) != 0) {
        t_pGuard = nullptr;
        return false;
    }
    t_pGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    try {
        work();
    } catch (...) {
        t_pGuard = nullptr;
        throw;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_pGuard = nullptr;
    return true;
}
