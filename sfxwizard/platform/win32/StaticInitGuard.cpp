// The guards of function-local statics: the first thread to get to one
// initialises it while the others wait. The compiler checks the guard's
// first byte itself and calls in only while it is 0. The runtime's own
// version sits on the posix thread library; this one on an SRW lock and a
// condition variable for the whole process (initialisations are few and
// short; none runs under the lock, so one may start another).
//
// The guard's bytes: [0] done (the byte the compiler reads), [1] being
// initialised, [4..7] by which thread, so that an initialisation that comes
// back to its own static ends the program rather than waiting for itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Win32Api.h"

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_initialisationEnded = CONDITION_VARIABLE_INIT;

unsigned char* Done(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard); }
unsigned char* Busy(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard) + 1; }
DWORD Initialiser(std::int64_t* guard) {
    DWORD thread;
    std::memcpy(&thread, reinterpret_cast<unsigned char*>(guard) + 4, sizeof(thread));
    return thread;
}
void SetInitialiser(std::int64_t* guard, DWORD thread) {
    std::memcpy(reinterpret_cast<unsigned char*>(guard) + 4, &thread, sizeof(thread));
}

// Ends an initialisation, done or not, and wakes the threads waiting for it.
void EndInitialisation(std::int64_t* guard, unsigned char done) {
    AcquireSRWLockExclusive(&g_lock);
    *Busy(guard) = 0;
    SetInitialiser(guard, 0);
    __atomic_store_n(Done(guard), done, __ATOMIC_RELEASE);
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_initialisationEnded);
}

}  // namespace

// 1: the caller initialises the static and then calls release (or abort,
// when the initialisation throws); 0: it is initialised already.
extern "C" int __cxa_guard_acquire(std::int64_t* guard) {
    AcquireSRWLockExclusive(&g_lock);
    while (__atomic_load_n(Done(guard), __ATOMIC_ACQUIRE) == 0 && *Busy(guard) != 0) {
        if (Initialiser(guard) == GetCurrentThreadId()) {
            std::abort();  // its initialisation needs itself
        }
        SleepConditionVariableSRW(&g_initialisationEnded, &g_lock, INFINITE, 0);
    }
    const bool initialise = __atomic_load_n(Done(guard), __ATOMIC_RELAXED) == 0;
    if (initialise) {
        *Busy(guard) = 1;
        SetInitialiser(guard, GetCurrentThreadId());
    }
    ReleaseSRWLockExclusive(&g_lock);
    return initialise ? 1 : 0;
}

extern "C" void __cxa_guard_release(std::int64_t* guard) { EndInitialisation(guard, 1); }

// The initialisation threw: the next thread to get there tries again.
extern "C" void __cxa_guard_abort(std::int64_t* guard) { EndInitialisation(guard, 0); }
