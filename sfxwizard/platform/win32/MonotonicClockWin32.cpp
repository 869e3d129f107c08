#include "MonotonicClock.h"

#include "Win32Api.h"

CMonotonicClock::time_point CMonotonicClock::now() {
    // Milliseconds since the system started: 64 bits do not wrap.
    return time_point(std::chrono::milliseconds(GetTickCount64()));
}
