/*
 * Rewraps steady_clock's count since its epoch as CMonotonicClock's time_point.
 */
#include "MonotonicClock.h"

CMonotonicClock::time_point CMonotonicClock::now() {
    return time_point(std::chrono::steady_clock::now().time_since_epoch());
}
