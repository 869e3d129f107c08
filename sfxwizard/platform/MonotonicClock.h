#pragma once

#include <chrono>

// Time that only moves on, from an arbitrary start, for spacing out work
// (not for dates). A clock in the standard library's sense, so that its
// durations and time points work as any other's; its own, because the
// standard steady clock is the one call that would bring the posix thread
// library into the Windows stub. Its resolution is the system's tick there
// (10 to 16 ms), nanoseconds on Linux.
class CMonotonicClock {
public:
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CMonotonicClock>;
    static constexpr bool is_steady = true;

    static time_point now();
};
