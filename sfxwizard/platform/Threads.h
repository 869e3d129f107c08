#pragma once

#include <functional>

#include "ThreadHandles.h"  // SNativeMutex, SNativeCondition, SNativeThread: from the platform's folder

// Work beside the interface thread, on the system's own threads and locks.
// Nothing here throws to say that the system failed it: a thread that
// cannot be started is a false return, and locking cannot fail. (The
// standard library's threads report both through std::system_error, which
// with its categories and messages is most of what they would add to the
// Windows stub.)

// A lock that one thread holds at a time; not recursive.
class CMutex {
public:
    CMutex();
    ~CMutex();

    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock();
    void Unlock();

private:
    friend class CConditionVariable;
    SNativeMutex m_native;
};

// Holds a mutex from its construction to its destruction, and can let it go
// for a while in between (for work that needs no lock).
class CMutexLock {
public:
    explicit CMutexLock(CMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CMutexLock() {
        if (m_bHeld) {
            m_mutex.Unlock();
        }
    }

    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    void Unlock() {
        m_mutex.Unlock();
        m_bHeld = false;
    }
    void Relock() {
        m_mutex.Lock();
        m_bHeld = true;
    }
    [[nodiscard]] bool IsHeld() const { return m_bHeld; }

private:
    friend class CConditionVariable;
    CMutex& m_mutex;
    bool m_bHeld = true;
};

// Lets threads sleep, their lock let go, until another one says that what
// they wait for may have happened. A waiter may also wake for no reason:
// the form with a condition checks it again after every wake-up.
class CConditionVariable {
public:
    CConditionVariable();
    ~CConditionVariable();

    CConditionVariable(const CConditionVariable&) = delete;
    CConditionVariable& operator=(const CConditionVariable&) = delete;

    // `lock` is held; it is let go while this thread sleeps, and held again
    // when Wait returns.
    void Wait(CMutexLock& lock);
    template <class TCondition>
    void Wait(CMutexLock& lock, TCondition condition) {
        while (!condition()) {
            Wait(lock);
        }
    }

    void NotifyOne();
    void NotifyAll();

private:
    SNativeCondition m_native;
};

// A thread that runs one piece of work and is joined before it is
// destroyed (by Join, or by the destructor). It stays where it was made:
// the thread refers to it.
class CWorkerThread {
public:
    CWorkerThread() = default;
    // Waits for the work to end, when it was started and not joined yet.
    ~CWorkerThread() {
        if (IsJoinable()) {
            Join();
        }
    }

    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs `work` on a new thread; false when the system has none to give,
    // and then `work` is not run. Not to be called again until joined. An
    // exception that escapes `work` ends the program.
    [[nodiscard]] bool Start(std::function<void()> work);
    // Whether a thread was started and is not joined yet.
    [[nodiscard]] bool IsJoinable() const;
    // Waits for the work to end; what it did is then seen by this thread.
    void Join();

private:
    std::function<void()> m_work;
    SNativeThread m_native;
};

// The number of processors of the machine (at least 1).
unsigned ProcessorCount();
