#pragma once

#include <csignal>

// Keeps SIGPIPE ignored for its lifetime, so that output into a closed pipe
// (`setup | head`) fails with EPIPE, which the console front-end notices,
// instead of killing the process in the middle of a file.
class CBrokenPipeSignal {
public:
    // Ignores SIGPIPE; the destructor restores the disposition before.
    CBrokenPipeSignal();
    ~CBrokenPipeSignal();
    CBrokenPipeSignal(const CBrokenPipeSignal&) = delete;
    CBrokenPipeSignal& operator=(const CBrokenPipeSignal&) = delete;

private:
    struct sigaction m_previous {};
    bool m_bInstalled = false;
};
