// The C++ runtime's per-thread variables, which the Windows programs take
// from the platform layer: every thread its own variables and its own
// exceptions in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Threads.h"

namespace {

constexpr int kThreads = 4;

// Runs `work(thread number)` on kThreads threads at once and waits for them.
template <class TWork>
void OnThreads(TWork work) {
    std::vector<CWorkerThread> threads(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(threads[static_cast<std::size_t>(i)].Start([&work, i] { work(i); }));
    }
    for (auto& thread : threads) {
        thread.Join();
    }
}

thread_local int t_nCounted = 7;
thread_local std::string t_strName;  // a constructor and destructor of its own
struct alignas(64) SWide {
    unsigned char m_bytes[64];
};
thread_local SWide t_wide{};

TEST(ThreadRuntime, EveryThreadHasItsOwnVariablesFromTheirFirstValues) {
    t_nCounted = 1000;
    t_strName = "main";
    std::vector<int> finals(kThreads);
    std::atomic<int> faults{0};
    OnThreads([&](int thread) {
        if (t_nCounted != 7 || !t_strName.empty() || t_wide.m_bytes[0] != 0 ||
            reinterpret_cast<std::uintptr_t>(&t_wide) % 64 != 0) {
            ++faults;
        }
        t_strName = "worker " + std::to_string(thread);
        for (int i = 0; i < 10000; ++i) {
            ++t_nCounted;
        }
        if (t_strName != "worker " + std::to_string(thread)) {
            ++faults;
        }
        finals[static_cast<std::size_t>(thread)] = t_nCounted;
    });
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(finals, std::vector<int>(kThreads, 10007));
    EXPECT_EQ(t_nCounted, 1000);
    EXPECT_EQ(t_strName, "main");
}

TEST(ThreadRuntime, ExceptionsInFlightOnSeveralThreadsStayApart) {
    // Each thread throws, and within the handler throws and catches again:
    // the runtime's stack of caught exceptions is per thread, and shared
    // it would hand one thread another's.
    std::atomic<int> faults{0};
    OnThreads([&](int thread) {
        for (int i = 0; i < 2000; ++i) {
            const std::string outer = std::to_string(thread) + "/" + std::to_string(i);
            try {
                throw std::runtime_error(outer);
            } catch (const std::runtime_error& first) {
                try {
                    throw std::logic_error(outer + " inner");
                } catch (const std::logic_error& second) {
                    if (second.what() != outer + " inner") {
                        ++faults;
                    }
                }
                try {
                    throw;  // the one this handler caught
                } catch (const std::runtime_error& again) {
                    if (again.what() != outer || &again != &first) {
                        ++faults;
                    }
                }
            }
            if (std::uncaught_exceptions() != 0) {
                ++faults;
            }
        }
    });
    EXPECT_EQ(faults.load(), 0);
}

}  // namespace
