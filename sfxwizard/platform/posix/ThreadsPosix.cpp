/*
 * Maps the program's mutex, condition and worker thread onto the standard library; Wait borrows
 * the mutex a CMutexLock already holds, and a worker's work is kept until Join or a failed Start
 * clears it.
 */
#include "Threads.h"

#include <algorithm>
#include <system_error>

CMutex::CMutex() = default;
CMutex::~CMutex() = default;

void CMutex::Lock() { m_native.lock(); }

void CMutex::Unlock() { m_native.unlock(); }

CConditionVariable::CConditionVariable() = default;
CConditionVariable::~CConditionVariable() = default;

void CConditionVariable::Wait(CMutexLock& lock) {
    // The lock stays the caller's: lent to the standard wait and taken back.
    std::unique_lock adopted(lock.m_mutex.m_native, std::adopt_lock);
    m_native.wait(adopted);
    // Released so that the lock's destructor leaves the mutex locked for the caller.
    adopted.release();
}

void CConditionVariable::NotifyOne() { m_native.notify_one(); }

void CConditionVariable::NotifyAll() { m_native.notify_all(); }

bool CWorkerThread::Start(std::function<void()> work) {
    m_work = std::move(work);
    try {
        m_native = std::thread([this] { m_work(); });
        return true;
    } catch (const std::system_error&) {
        m_work = nullptr;
        return false;
    }
}

bool CWorkerThread::IsJoinable() const { return m_native.joinable(); }

void CWorkerThread::Join() {
    m_native.join();
    m_work = nullptr;
}

// hardware_concurrency gives 0 when the count is unknown; that counts as one.
unsigned ProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }
