#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "Threads.h"
#include "ZipReader.h"

// Decodes the entries that the ZIP reader decodes whole (deflated entries
// up to CZipReader::kWholeEntryLimit, the many small files of an archive)
// on a worker thread, in archive order, ahead of the thread that writes
// them: while that thread creates and writes one file (and asks its
// questions), the next ones are inflated and their CRC-32 computed on the
// other processor. When the writing thread gets to an entry that the
// worker is still decoding, it decodes a later one itself meanwhile; when
// it gets to one that the worker has not started, it extracts it through
// the reader and the worker moves on past it. Neither thread waits for the
// other except when there is nothing else to do.
//
// Extract gives exactly what CZipReader::Extract gives, with every fault at
// the same point: a fault found ahead is raised only when its entry is
// asked for, and an entry that is never asked for (skipped, refused, a
// folder or a link) is dropped with whatever was found. Larger entries are
// extracted by the reader on the calling thread as before.
//
// The buffers of the entries decoding, waiting or being written are bounded
// by kAheadBytes (or one entry, when a single one is larger) and
// kAheadEntries; written ones are used again, up to kSpareBytes of them.
// The worker stops and is joined when the object is destroyed, after the
// entry it may be decoding (at most kWholeEntryLimit bytes).
class CDecodeAhead {
public:
    static constexpr std::size_t kAheadBytes = std::size_t{2} << 20;
    static constexpr std::size_t kAheadEntries = 32;
    static constexpr std::size_t kSpareBytes = std::size_t{1} << 20;

    // Starts the worker when it can help: with more than one processor and
    // at least two entries to decode whole. `reader` stays open while this
    // object lives.
    explicit CDecodeAhead(const CZipReader& reader, unsigned processors = ProcessorCount());
    ~CDecodeAhead();

    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;

    // What reader.Extract(index, sink) does. Entries are meant to be asked
    // for in increasing order; an entry asked for out of it is extracted by
    // the reader.
    bool Extract(std::uint64_t index, IEntrySink& sink);

    [[nodiscard]] bool HasWorker() const { return m_worker.IsJoinable(); }

    // Waits until the worker can go no further: its bound is reached or
    // every entry is decoded. Lets tests put the worker ahead for certain.
    void WaitUntilWorkerPauses();

private:
    // An entry claimed for decoding, and once decoded its data and CRC-32
    // or the fault.
    struct CDecoded {
        std::uint64_t m_nIndex = 0;
        std::size_t m_nSize = 0;      // of the entry's data
        std::size_t m_nReserved = 0;  // counted against kAheadBytes
        std::vector<std::uint8_t> m_buffer;
        std::uint32_t m_nCrc = 0;
        std::exception_ptr m_error;
        bool m_bDone = false;
        bool m_bAbandoned = false;  // passed over while it was decoded
    };

    void Work();
    // The following run with the lock held, except Decode.
    // Claims the next entry to decode into `claimed` when there is room.
    bool Claim(CDecoded& claimed);
    void Decode(CDecoded& claimed, CZipReader::CDecodeScratch& scratch) const;
    void Store(CDecoded&& decoded);
    [[nodiscard]] bool HasRoomFor(std::size_t bytes) const;
    // The entry's result; nothing when this thread is to extract it.
    std::optional<CDecoded> Take(std::uint64_t index);
    void DropBefore(std::uint64_t index);
    std::vector<CDecoded>::iterator Find(std::uint64_t index);
    void Release(CDecoded& decoded);
    // Keeps a buffer for the next entries, or lets it go.
    void KeepSpare(std::vector<std::uint8_t>& buffer);
    // Wakes a paused worker once half its room is free again, so that it
    // decodes a run of entries for every wake-up rather than one.
    void WakeWorkerIfRoom();

    const CZipReader& m_reader;
    const std::uint64_t m_nCount;
    CZipReader::CDecodeScratch m_helperScratch;  // the writing thread's, when it decodes ahead
    CMutex m_mutex;
    CConditionVariable m_workerWake;   // room for the worker, or stop
    CConditionVariable m_resultReady;  // a result, the worker paused or finished
    std::vector<CDecoded> m_slots;          // claimed entries, in archive order
    std::uint64_t m_nNextCandidate = 0;     // where the next claim looks
    std::vector<std::vector<std::uint8_t>> m_spareBuffers;
    std::size_t m_nSpareBytes = 0;
    std::size_t m_nOutstanding = 0;  // reserved by the entries claimed, waiting or being written
    bool m_bStop = false;
    bool m_bFinished = false;
    bool m_bWorkerPaused = false;
    bool m_bWriterWaiting = false;
    CWorkerThread m_worker;
};
