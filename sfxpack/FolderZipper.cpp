/*
 * Writes the scanned entries into a ZIP archive in scan order while worker threads compress small
 * files ahead. ZipFolder writes folders and kept links directly, streams large files through
 * StreamLargeFile on its own thread, and takes whole files from CCompressionPipeline. The pipeline
 * queues whole files under a byte and entry budget, workers fill per-entry slots, and Take waits
 * for a slot, frees its budget and admits more. One mutex guards all pipeline state; one condition
 * variable wakes workers, the other wakes the writer.
 */
#include "FolderZipper.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "EntryCompressor.h"
#include "ZipWriter.h"

namespace {

// Bytes of file contents that may be read ahead of the writer: enough to
// keep every worker busy, small enough for a flat memory profile (the input
// and its compressed copy exist together only for a moment per worker).
constexpr std::uint64_t kReadAheadBytes = std::uint64_t{24} << 20;
// Caps how far past the awaited entry admission may run, since folders, links and streamed files
// cost no bytes.
constexpr std::size_t kReadAheadEntries = 4096;

bool IsWholeFile(const CFolderEntry& entry) {
    return S_ISREG(entry.m_stat.st_mode) && static_cast<std::uint64_t>(entry.m_stat.st_size) <= kWholeFileLimit;
}

// Only whole files are read by workers; streamed files are read piece by piece on the writer's
// thread and cost nothing here.
std::uint64_t ReadAheadCost(const CFolderEntry& entry) {
    return IsWholeFile(entry) ? static_cast<std::uint64_t>(entry.m_stat.st_size) : 0;
}

// Hands the whole files of the scan to worker threads in order, within the
// read-ahead budget, and gives their results back in the same order.
class CCompressionPipeline {
public:
    // One slot per entry, indexed like m_entries; only slots of whole files are ever filled.
    CCompressionPipeline(const std::vector<CFolderEntry>& entries, int level, unsigned threads)
        : m_entries(entries), m_nLevel(level), m_slots(entries.size()) {
        for (unsigned i = 0; i < threads; ++i) {
            m_workers.emplace_back([this] { Work(); });
        }
    }
    CCompressionPipeline(const CCompressionPipeline&) = delete;
    CCompressionPipeline& operator=(const CCompressionPipeline&) = delete;

    ~CCompressionPipeline() {
        {
            const std::lock_guard lock(m_mutex);
            // Workers see the flag even with work still queued and return at once; they are joined
            // before any member they use is destroyed.
            m_bStopping = true;
        }
        m_workToDo.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }

    // The compressed data of entry `index`, a whole file; waits for it.
    CCompressedData Take(std::size_t index) {
        std::unique_lock lock(m_mutex);
        // Admitting up to index first makes sure the awaited file is queued even with the budget
        // spent, so this wait cannot hang on it.
        Admit(index);
        m_workDone.wait(lock, [&] { return m_slots[index].m_bReady; });
        CSlot& slot = m_slots[index];
        m_nBudgetUsed -= ReadAheadCost(m_entries[index]);
        if (slot.m_error) {
            std::rethrow_exception(slot.m_error);
        }
        CCompressedData data = std::move(*slot.m_data);
        slot.m_data.reset();
        // The budget freed above lets Admit queue files after this one.
        Admit(index + 1);
        return data;
    }

private:
    struct CSlot {
        bool m_bReady = false;
        std::optional<CCompressedData> m_data;
        std::exception_ptr m_error;
    };

    // Lets workers take the next whole files while the budget allows; the
    // entry the writer waits for is always let in. Called with the lock held.
    void Admit(std::size_t needed) {
        std::size_t admitted = m_nAdmitted;
        while (m_nAdmitted < m_entries.size()) {
            const CFolderEntry& entry = m_entries[m_nAdmitted];
            const std::uint64_t cost = ReadAheadCost(entry);
            // With 22 MiB in use, a 4 MiB file beyond the awaited entry would reach 26 MiB and
            // ends admission; the same file as the awaited entry is queued anyway.
            const bool mustAdmit = m_nAdmitted <= needed;
            if (!mustAdmit && (m_nBudgetUsed + cost > kReadAheadBytes || m_nAdmitted > needed + kReadAheadEntries)) {
                break;
            }
            if (IsWholeFile(entry)) {
                m_queue.push_back(m_nAdmitted);
                m_nBudgetUsed += cost;
            }
            ++m_nAdmitted;
        }
        if (m_nAdmitted != admitted) {
            m_workToDo.notify_all();
        }
    }

    void Work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                // Stopping wins over queued work, so the destructor does not wait for pending
                // compressions.
                m_workToDo.wait(lock, [&] { return m_bStopping || m_nNextQueued < m_queue.size(); });
                if (m_bStopping) {
                    return;
                }
                index = m_queue[m_nNextQueued++];
            }
            std::optional<CCompressedData> data;
            std::exception_ptr error;
            try {
                // Compression runs outside the lock so workers proceed in parallel; a failure is
                // kept and rethrown by Take on the writer's thread.
                data = CompressWholeFile(m_entries[index], m_nLevel);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(m_mutex);
                m_slots[index].m_data = std::move(data);
                m_slots[index].m_error = error;
                m_slots[index].m_bReady = true;
            }
            m_workDone.notify_all();
        }
    }

    const std::vector<CFolderEntry>& m_entries;
    const int m_nLevel;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_workDone;
    std::vector<CSlot> m_slots;
    std::vector<std::size_t> m_queue;  // whole files admitted, in order
    std::size_t m_nNextQueued = 0;
    std::size_t m_nAdmitted = 0;
    std::uint64_t m_nBudgetUsed = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_workers;  // last: started after everything they use
};

CZipEntryHeader HeaderOf(const CFolderEntry& entry, std::uint16_t method) {
    CZipEntryHeader header;
    header.m_strName = entry.m_strName;
    // Keeps the file type and permission bits including setuid, setgid and sticky; for a followed
    // link these are the target's.
    header.m_nMode = static_cast<std::uint32_t>(entry.m_stat.st_mode & (S_IFMT | 07777));
    header.m_nModified = entry.m_stat.st_mtime;
    header.m_nMethod = method;
    return header;
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void ZipFolder(const CFolderScan& scan, CByteSink& output, const CZipSettings& settings, CPackProgress& progress) {
    const std::vector<CFolderEntry>& entries = scan.m_entries;
    const unsigned threads =
        settings.m_nThreads != 0 ? settings.m_nThreads : std::max(1u, std::thread::hardware_concurrency());
    CZipWriter writer(output);
    CCompressionPipeline pipeline(entries, settings.m_nLevel, threads);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CFolderEntry& entry = entries[i];
        std::uint64_t reported = 0;
        if (S_ISDIR(entry.m_stat.st_mode)) {
            writer.AddEntry(HeaderOf(entry, kZipStored), {}, 0, 0);
        } else if (!entry.m_strLinkTarget.empty()) {
            const std::span<const std::uint8_t> target = AsBytes(entry.m_strLinkTarget);
            const auto crc = static_cast<std::uint32_t>(crc32_z(0, target.data(), target.size()));
            writer.AddEntry(HeaderOf(entry, kZipStored), target, crc, target.size());
            reported = target.size();
        } else if (IsWholeFile(entry)) {
            const CCompressedData data = pipeline.Take(i);
            writer.AddEntry(HeaderOf(entry, data.m_nMethod), data.m_data, data.m_nCrc, data.m_nUncompressedSize);
            reported = data.m_nUncompressedSize;
        } else {
            // Progress is reported per piece while streaming, so reported stays 0 to avoid
            // counting the bytes twice.
            StreamLargeFile(entry, HeaderOf(entry, kZipDeflated), settings.m_nLevel, writer,
                            [&](std::uint64_t bytes) { progress.AddBytes(bytes); });
        }
        progress.EntryDone(entry.m_strName, reported);
    }
    // On an exception before this point, the pipeline, destroyed before the writer, still stops
    // and joins its workers.
    writer.Finish();
}
