#include "PieceWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "Threads.h"

namespace {

class CPieceQueue {
public:
    CPieceQueue(std::size_t count, const std::function<void(std::size_t)>& work) : m_nCount(count), m_work(work) {}

    // Takes pieces until none is left or one has failed.
    void Drain() {
        Guarded([this] {
            for (std::size_t i = m_nNext.fetch_add(1); i < m_nCount; i = m_nNext.fetch_add(1)) {
                m_work(i);
            }
        });
    }

    // Runs `action`, keeping the first exception of all threads and then
    // stopping the others before their next piece.
    void Guarded(const std::function<void()>& action) {
        try {
            action();
        } catch (...) {
            m_nNext.store(m_nCount);
            CMutexLock lock(m_mutex);
            if (!m_failure) {
                m_failure = std::current_exception();
            }
        }
    }

    void RethrowFailure() {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    const std::size_t m_nCount;
    const std::function<void(std::size_t)>& m_work;
    std::atomic<std::size_t> m_nNext{0};
    CMutex m_mutex;
    std::exception_ptr m_failure;
};

}  // namespace

void ForEachPiece(std::size_t count, const std::function<void(std::size_t)>& work, const std::function<void()>& first) {
    CPieceQueue queue(count, work);
    // No more helpers than pieces that this thread would not take itself.
    const std::size_t spare = first || count == 0 ? count : count - 1;
    const std::size_t helperCount = std::min<std::size_t>(ProcessorCount() - 1, spare);
    const std::unique_ptr<CWorkerThread[]> helpers(new CWorkerThread[helperCount]);
    for (std::size_t i = 0; i < helperCount; ++i) {
        if (!helpers[i].Start([&queue] { queue.Drain(); })) {
            break;
        }
    }
    if (first) {
        queue.Guarded(first);
    }
    queue.Drain();
    for (std::size_t i = 0; i < helperCount; ++i) {
        if (helpers[i].IsJoinable()) {
            helpers[i].Join();
        }
    }
    queue.RethrowFailure();
}
