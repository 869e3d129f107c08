#pragma once

// What CMutex, CConditionVariable and CWorkerThread hold on Windows, without
// windows.h in every file that uses them: room for an SRWLOCK and a
// CONDITION_VARIABLE (a pointer each, constructed in place by the .cpp, which
// checks the sizes), and the thread's handle.
struct SNativeMutex {
    alignas(void*) unsigned char m_bytes[sizeof(void*)];
};
struct SNativeCondition {
    alignas(void*) unsigned char m_bytes[sizeof(void*)];
};
struct SNativeThread {
    void* m_hThread = nullptr;
};
