#include "Threads.h"

#include <process.h>

#include <cstdint>
#include <new>

#include "Win32Api.h"

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(SNativeMutex) && alignof(SRWLOCK) <= alignof(SNativeMutex));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(SNativeCondition) &&
              alignof(CONDITION_VARIABLE) <= alignof(SNativeCondition));

SRWLOCK* Native(SNativeMutex& mutex) { return std::launder(reinterpret_cast<SRWLOCK*>(mutex.m_bytes)); }

CONDITION_VARIABLE* Native(SNativeCondition& condition) {
    return std::launder(reinterpret_cast<CONDITION_VARIABLE*>(condition.m_bytes));
}

}  // namespace

// Neither needs anything freed: an unheld SRW lock and a condition variable
// without waiters own no system resources.
CMutex::CMutex() { new (m_native.m_bytes) SRWLOCK SRWLOCK_INIT; }
CMutex::~CMutex() = default;

void CMutex::Lock() { AcquireSRWLockExclusive(Native(m_native)); }

void CMutex::Unlock() { ReleaseSRWLockExclusive(Native(m_native)); }

CConditionVariable::CConditionVariable() { new (m_native.m_bytes) CONDITION_VARIABLE CONDITION_VARIABLE_INIT; }
CConditionVariable::~CConditionVariable() = default;

void CConditionVariable::Wait(CMutexLock& lock) {
    // Without a timeout it returns only once woken (or spuriously), the
    // lock held again.
    SleepConditionVariableSRW(Native(m_native), Native(lock.m_mutex.m_native), INFINITE, 0);
}

void CConditionVariable::NotifyOne() { WakeConditionVariable(Native(m_native)); }

void CConditionVariable::NotifyAll() { WakeAllConditionVariable(Native(m_native)); }

namespace {

// noexcept: an exception that escapes the work ends the program here rather
// than unwinding into the system's frames.
unsigned __stdcall RunWork(void* work) noexcept {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

}  // namespace

bool CWorkerThread::Start(std::function<void()> work) {
    m_work = std::move(work);
    // The C runtime's own start, not CreateThread: the work calls into the
    // runtime (allocation, exceptions), whose per-thread state it sets up.
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, &RunWork, &m_work, 0, nullptr);
    if (thread == 0) {
        m_work = nullptr;
        return false;
    }
    m_native.m_hThread = reinterpret_cast<void*>(thread);
    return true;
}

bool CWorkerThread::IsJoinable() const { return m_native.m_hThread != nullptr; }

void CWorkerThread::Join() {
    WaitForSingleObject(m_native.m_hThread, INFINITE);
    CloseHandle(m_native.m_hThread);
    m_native.m_hThread = nullptr;
    m_work = nullptr;
}

unsigned ProcessorCount() {
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count == 0 ? 1 : static_cast<unsigned>(count);
}
