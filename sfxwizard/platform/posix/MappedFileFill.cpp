#include "MappedFileFill.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "BusErrorGuard.h"

namespace {

// One mapping of a file's content is at most this large: beyond it a file
// is written piece by piece, which needs no address space.
constexpr std::uint64_t kMaxMappedSize = std::uint64_t{2} << 30;
// The pages of a mapped file are set up ahead of the filling in steps of
// this size.
constexpr std::size_t kPopulateStep = std::size_t{64} << 20;

// The file's content in memory, let go when the object goes.
class CMapping {
public:
    CMapping(void* pAddress, std::size_t size) : m_memory(static_cast<std::uint8_t*>(pAddress), size) {}
    ~CMapping() { ::munmap(m_memory.data(), m_memory.size()); }
    CMapping(const CMapping&) = delete;
    CMapping& operator=(const CMapping&) = delete;

    [[nodiscard]] std::span<std::uint8_t> Memory() const { return m_memory; }

private:
    std::span<std::uint8_t> m_memory;
};

// Sets up the pages of the fresh mapping as written to, on a thread of its
// own, a step ahead of the filling. Otherwise the first store to each page
// traps into the file system to mark it dirty, which (on a virtual machine
// above all) can cost as much as decoding; MAP_POPULATE does not help
// there, since it maps the pages of a shared mapping read-only. Huge pages,
// where the page cache has them, cut the number of pages 512-fold.
// Everything here is a hint: without the thread, or on a kernel older than
// 5.14, the filling's stores fault the pages in one at a time. A page past
// the end of a file that was cut short fails the advice (EFAULT) instead of
// raising SIGBUS, and ends the thread.
class CPagePopulator {
public:
    explicit CPagePopulator(std::span<std::uint8_t> memory) {
#ifdef MADV_HUGEPAGE
        static_cast<void>(::madvise(memory.data(), memory.size(), MADV_HUGEPAGE));
#endif
#ifdef MADV_POPULATE_WRITE
        try {
            m_thread = std::thread([this, memory] {
                for (std::size_t offset = 0; offset < memory.size() && !m_bStop.load(std::memory_order_relaxed);
                     offset += kPopulateStep) {
                    if (::madvise(memory.data() + offset, std::min(kPopulateStep, memory.size() - offset),
                                  MADV_POPULATE_WRITE) != 0) {
                        return;
                    }
                }
            });
        } catch (const std::system_error&) {
        }
#endif
    }
    // A filling that ended early (damaged data, a stop) needs no more pages.
    ~CPagePopulator() {
        m_bStop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    CPagePopulator(const CPagePopulator&) = delete;
    CPagePopulator& operator=(const CPagePopulator&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The filling on a thread of its own, guarded against the file being cut
// short beneath it, which the calling thread waits for in short steps.
class CFillThread {
public:
    CFillThread(std::span<std::uint8_t> memory, const IWritableFile::Filler& fill) : m_memory(memory), m_fill(fill) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~CFillThread() { Finish(); }
    CFillThread(const CFillThread&) = delete;
    CFillThread& operator=(const CFillThread&) = delete;

    [[nodiscard]] bool IsStarted() const { return m_thread.joinable(); }
    // True when the filling ended within `limit`.
    [[nodiscard]] bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, limit, [this] { return m_bEnded; });
    }
    // Waits for the end of the filling.
    void Finish() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // After Finish: false when the memory went from under the filling;
    // throws what the filling threw.
    [[nodiscard]] bool Result() const {
        if (m_pThrown) {
            std::rethrow_exception(m_pThrown);
        }
        return m_bFilled;
    }

private:
    void Run() {
        try {
            m_bFilled = RunGuardingMapping(m_memory, [this] { m_fill(m_memory); });
        } catch (...) {
            m_pThrown = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_bEnded = true;
        }
        m_ended.notify_one();
    }

    std::span<std::uint8_t> m_memory;
    const IWritableFile::Filler& m_fill;
    bool m_bFilled = false;
    std::exception_ptr m_pThrown;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bEnded = false;
    std::thread m_thread;
};

// Fills the mapping; false when the memory went from under the filling.
bool FillMapping(int descriptor, std::span<std::uint8_t> memory, const IWritableFile::Filler& fill,
                 const std::function<void()>& whileFilling) {
    const CPagePopulator populator(memory);
    CFillThread filler(memory, fill);
    if (!filler.IsStarted()) {
        return RunGuardingMapping(memory, [&] { fill(memory); });
    }
    try {
        while (!filler.WaitFor(IWritableFile::kFillCheckInterval)) {
            whileFilling();
        }
    } catch (...) {
        // Stopped from this thread: the file cut to nothing takes the memory
        // from under the filling, whose next access ends it. What it would
        // have made of the entry no longer matters.
        static_cast<void>(::ftruncate(descriptor, 0));
        filler.Finish();
        throw;
    }
    filler.Finish();
    return filler.Result();
}

} // namespace

IWritableFile::EFill FillMappedFile(int descriptor, std::uint64_t size, const IWritableFile::Filler& fill,
                                    const std::function<void()>& whileFilling) {
    if (size == 0 || size > kMaxMappedSize) {
        return IWritableFile::EFill::NotMapped;
    }
    // A shared mapping faults (SIGBUS) when the file shrinks under it. Only
    // a file that no one else may open is mapped (a new file of the target
    // is its owner's alone until its mode is set), and only when its blocks
    // are allocated (fallocate, never emulated by writing), so that a full
    // disk is found now. Its owner (or root) may still cut it short: the
    // filling is guarded against that.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != 0 ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return IWritableFile::EFill::NotMapped;
    }
    void* pAddress = MAP_FAILED;
    if (::fallocate(descriptor, 0, 0, static_cast<off_t>(size)) == 0) {
        pAddress = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    }
    if (pAddress == MAP_FAILED) {
        // Back to an empty file for Write (a failed fallocate may have
        // reserved part of the space).
        static_cast<void>(::ftruncate(descriptor, 0));
        return IWritableFile::EFill::NotMapped;
    }
    bool bFilled = false;
    {
        const CMapping mapping(pAddress, static_cast<std::size_t>(size));
        bFilled = FillMapping(descriptor, mapping.Memory(), fill, whileFilling);
    }
    // A file cut short and grown again in the meantime lost part of its
    // data without a fault.
    if (!bFilled || ::fstat(descriptor, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != size) {
        return IWritableFile::EFill::Lost;
    }
    return IWritableFile::EFill::Filled;
}
