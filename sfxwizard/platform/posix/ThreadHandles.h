#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// What CMutex, CConditionVariable and CWorkerThread hold on Linux: the
// standard library's objects, over pthreads.
using SNativeMutex = std::mutex;
using SNativeCondition = std::condition_variable;
using SNativeThread = std::thread;
