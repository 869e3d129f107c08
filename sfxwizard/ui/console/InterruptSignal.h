#pragma once

#include <csignal>

// Ctrl+C for the console wizard. The handler only raises a flag; the front-end
// takes it from its input calls and turns it into a close request there, so
// no wizard code ever runs inside the signal handler.
class CInterruptSignal {
public:
    // Installs the SIGINT handler; the destructor restores the one before.
    CInterruptSignal();
    ~CInterruptSignal();
    CInterruptSignal(const CInterruptSignal&) = delete;
    CInterruptSignal& operator=(const CInterruptSignal&) = delete;

    // Whether a SIGINT arrived and was not taken yet.
    [[nodiscard]] static bool IsPending();
    // Clears the flag; returns whether it was set.
    static bool Take();

private:
    struct sigaction m_previous {};
    bool m_bInstalled = false;
};

enum class EWaitResult { Readable, Interrupted, Retry, Failed };

// Blocks until nFd has data (or its end) to read, or until a SIGINT arrives.
// SIGINT is unblocked only while waiting, so a signal that comes between the
// check of the flag and the wait still ends the wait.
[[nodiscard]] EWaitResult WaitReadable(int nFd);
