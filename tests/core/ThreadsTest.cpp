// The platform's threads and locks: exclusion, the hand-over between a
// waiting thread and the one that wakes it, and what a worker did being
// seen once it is joined. A fault here shows as a wrong count or a test
// that never ends.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Threads.h"

namespace {

TEST(Threads, MutexLetsOneThreadAtATimeChangeWhatItGuards) {
    constexpr int kRounds = 200000;
    CMutex mutex;
    long long counter = 0;  // not atomic: only the lock keeps the increments whole
    auto count = [&] {
        for (int i = 0; i < kRounds; ++i) {
            const CMutexLock lock(mutex);
            ++counter;
        }
    };
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(count));
    count();
    worker.Join();
    EXPECT_EQ(counter, 2LL * kRounds);
}

TEST(Threads, WaitersAndWakersTakeTurns) {
    // Two threads hand a turn back and forth: each waits with its lock let
    // go until the other has moved, so every value is seen in order.
    constexpr int kTurns = 2000;
    CMutex mutex;
    CConditionVariable turnChanged;
    int turn = 0;
    std::vector<int> seenByWorker;
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start([&] {
        CMutexLock lock(mutex);
        for (int i = 0; i < kTurns; ++i) {
            turnChanged.Wait(lock, [&] { return turn % 2 == 1; });
            seenByWorker.push_back(turn);
            ++turn;
            turnChanged.NotifyOne();
        }
    }));
    {
        CMutexLock lock(mutex);
        for (int i = 0; i < kTurns; ++i) {
            turnChanged.Wait(lock, [&] { return turn % 2 == 0; });
            ++turn;
            turnChanged.NotifyOne();
        }
        turnChanged.Wait(lock, [&] { return turn == 2 * kTurns; });
    }
    worker.Join();
    std::vector<int> expected(kTurns);
    for (int i = 0; i < kTurns; ++i) {
        expected[static_cast<std::size_t>(i)] = 2 * i + 1;
    }
    EXPECT_EQ(seenByWorker, expected);
}

TEST(Threads, NotifyAllWakesEveryWaiter) {
    constexpr int kWaiters = 4;
    CMutex mutex;
    CConditionVariable changed;
    bool go = false;
    int waiting = 0;
    int woken = 0;
    std::vector<CWorkerThread> waiters(kWaiters);
    for (auto& waiter : waiters) {
        ASSERT_TRUE(waiter.Start([&] {
            CMutexLock lock(mutex);
            ++waiting;
            changed.NotifyAll();
            changed.Wait(lock, [&] { return go; });
            ++woken;
        }));
    }
    {
        CMutexLock lock(mutex);
        changed.Wait(lock, [&] { return waiting == kWaiters; });
        go = true;
    }
    changed.NotifyAll();
    for (auto& waiter : waiters) {
        waiter.Join();
    }
    EXPECT_EQ(woken, kWaiters);
}

TEST(Threads, WorkIsSeenWhenJoinedOrDestroyed) {
    std::vector<int> joined(100000);
    std::vector<int> destroyed(100000);
    {
        CWorkerThread first;
        CWorkerThread second;
        ASSERT_TRUE(first.Start([&] { std::iota(joined.begin(), joined.end(), 1); }));
        ASSERT_TRUE(second.Start([&] { std::iota(destroyed.begin(), destroyed.end(), 1); }));
        EXPECT_TRUE(first.IsJoinable());
        first.Join();
        EXPECT_FALSE(first.IsJoinable());
        EXPECT_EQ(joined.back(), 100000);
        EXPECT_EQ(std::accumulate(joined.begin(), joined.end(), 0LL), 100000LL * 100001 / 2);
        // `second` is joined by its destructor.
    }
    EXPECT_EQ(std::accumulate(destroyed.begin(), destroyed.end(), 0LL), 100000LL * 100001 / 2);
    EXPECT_GE(ProcessorCount(), 1U);
}

}  // namespace
