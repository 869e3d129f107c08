#include "DecodeAhead.h"

#include <algorithm>
#include <span>

CDecodeAhead::CDecodeAhead(const CZipReader& reader, unsigned processors)
    : m_reader(reader), m_nCount(reader.GetCount()) {
    if (processors < 2) {
        return;
    }
    std::uint64_t wholeEntries = 0;
    for (std::uint64_t index = 0; index < m_nCount && wholeEntries < 2; ++index) {
        if (reader.GetWholeEntrySize(index)) {
            ++wholeEntries;
        }
    }
    if (wholeEntries < 2) {
        return;
    }
    m_spareBuffers.reserve(kAheadEntries);  // keeping a spare never allocates
    // Without a thread to be had, the reader decodes every entry as it comes.
    (void)m_worker.Start([this] { Work(); });
}

CDecodeAhead::~CDecodeAhead() {
    {
        const CMutexLock lock(m_mutex);
        m_bStop = true;
    }
    m_workerWake.NotifyAll();
    if (m_worker.IsJoinable()) {
        m_worker.Join();
    }
}

bool CDecodeAhead::Extract(std::uint64_t index, IEntrySink& sink) {
    std::optional<CDecoded> decoded;
    if (HasWorker() && m_reader.GetWholeEntrySize(index)) {
        decoded = Take(index);
    }
    if (!decoded) {
        return m_reader.Extract(index, sink);
    }
    try {
        if (decoded->m_error) {
            std::rethrow_exception(decoded->m_error);
        }
        const bool found = m_reader.DeliverWhole(index, std::span(decoded->m_buffer).first(decoded->m_nSize),
                                                 decoded->m_nCrc, sink);
        Release(*decoded);
        return found;
    } catch (...) {
        Release(*decoded);
        throw;
    }
}

void CDecodeAhead::WaitUntilWorkerPauses() {
    CMutexLock lock(m_mutex);
    m_resultReady.Wait(lock, [this] { return !HasWorker() || m_bWorkerPaused || m_bFinished; });
}

void CDecodeAhead::Work() {
    CZipReader::CDecodeScratch scratch;
    CMutexLock lock(m_mutex);
    try {
        for (;;) {
            CDecoded claimed;
            while (!m_bStop && !Claim(claimed)) {
                if (m_nNextCandidate >= m_nCount) {
                    m_bStop = true;  // every entry claimed
                    break;
                }
                m_bWorkerPaused = true;
                m_resultReady.NotifyAll();
                m_workerWake.Wait(lock);
                m_bWorkerPaused = false;
            }
            if (m_bStop) {
                break;
            }
            lock.Unlock();
            Decode(claimed, scratch);
            lock.Relock();
            Store(std::move(claimed));
        }
    } catch (...) {
        // No memory for a slot: the writing thread extracts the entries
        // that are not claimed yet itself, with whatever faults they have.
        if (!lock.IsHeld()) {
            lock.Relock();
        }
    }
    m_bFinished = true;
    m_resultReady.NotifyAll();
}

bool CDecodeAhead::Claim(CDecoded& claimed) {
    while (m_nNextCandidate < m_nCount && !m_reader.GetWholeEntrySize(m_nNextCandidate)) {
        ++m_nNextCandidate;
    }
    if (m_nNextCandidate >= m_nCount) {
        return false;
    }
    const std::size_t size = *m_reader.GetWholeEntrySize(m_nNextCandidate);
    // A spare buffer larger than the entry takes room of its own size; a
    // new one of the entry's size may fit where it does not.
    const bool useSpare = !m_spareBuffers.empty() && HasRoomFor(std::max(size, m_spareBuffers.back().size()));
    const std::size_t reserved = useSpare ? std::max(size, m_spareBuffers.back().size()) : size;
    if (!HasRoomFor(reserved)) {
        return false;
    }
    CDecoded slot;
    slot.m_nIndex = m_nNextCandidate;
    slot.m_nSize = size;
    slot.m_nReserved = reserved;
    m_slots.push_back(slot);
    claimed = std::move(slot);
    if (useSpare) {
        claimed.m_buffer = std::move(m_spareBuffers.back());
        m_spareBuffers.pop_back();
        m_nSpareBytes -= claimed.m_buffer.size();
    }
    m_nOutstanding += reserved;
    ++m_nNextCandidate;
    return true;
}

void CDecodeAhead::Decode(CDecoded& claimed, CZipReader::CDecodeScratch& scratch) const {
    try {
        // Grown only, and so cleared only then: the decoder writes every
        // byte of the entry or fails.
        claimed.m_buffer.resize(std::max(claimed.m_buffer.size(), claimed.m_nSize));
        claimed.m_nCrc =
            m_reader.DecodeWhole(claimed.m_nIndex, scratch, std::span(claimed.m_buffer).first(claimed.m_nSize));
    } catch (...) {
        claimed.m_error = std::current_exception();
    }
    claimed.m_bDone = true;
}

void CDecodeAhead::Store(CDecoded&& decoded) {
    const auto slot = Find(decoded.m_nIndex);
    if (slot->m_bAbandoned) {
        m_nOutstanding -= slot->m_nReserved;
        KeepSpare(decoded.m_buffer);
        m_slots.erase(slot);
        WakeWorkerIfRoom();
    } else {
        *slot = std::move(decoded);
    }
    if (m_bWriterWaiting) {
        m_resultReady.NotifyAll();
    }
}

bool CDecodeAhead::HasRoomFor(std::size_t bytes) const {
    return m_slots.size() < kAheadEntries && (m_nOutstanding == 0 || m_nOutstanding + bytes <= kAheadBytes);
}

std::optional<CDecodeAhead::CDecoded> CDecodeAhead::Take(std::uint64_t index) {
    CMutexLock lock(m_mutex);
    for (;;) {
        DropBefore(index);
        const auto slot = Find(index);
        if (slot == m_slots.end()) {
            // Not claimed: this thread extracts it, and the worker goes on
            // after it. (Claimed and dropped: asked for out of order.)
            m_nNextCandidate = std::max(m_nNextCandidate, index + 1);
            return std::nullopt;
        }
        if (slot->m_bDone) {
            std::optional<CDecoded> decoded(std::move(*slot));
            m_slots.erase(slot);
            WakeWorkerIfRoom();
            return decoded;
        }
        // The worker is decoding it: decode a later entry meanwhile, or
        // wait when there is none to take.
        CDecoded claimed;
        if (Claim(claimed)) {
            lock.Unlock();
            Decode(claimed, m_helperScratch);
            lock.Relock();
            Store(std::move(claimed));
            continue;
        }
        m_bWriterWaiting = true;
        m_resultReady.Wait(lock);
        m_bWriterWaiting = false;
    }
}

void CDecodeAhead::DropBefore(std::uint64_t index) {
    // Entries that were not asked for: skipped or refused.
    for (auto slot = m_slots.begin(); slot != m_slots.end() && slot->m_nIndex < index;) {
        if (slot->m_bDone) {
            m_nOutstanding -= slot->m_nReserved;
            KeepSpare(slot->m_buffer);
            slot = m_slots.erase(slot);
        } else {
            slot->m_bAbandoned = true;  // the worker drops it when done
            ++slot;
        }
    }
    WakeWorkerIfRoom();
}

std::vector<CDecodeAhead::CDecoded>::iterator CDecodeAhead::Find(std::uint64_t index) {
    return std::find_if(m_slots.begin(), m_slots.end(), [index](const CDecoded& slot) { return slot.m_nIndex == index; });
}

void CDecodeAhead::Release(CDecoded& decoded) {
    const CMutexLock lock(m_mutex);
    m_nOutstanding -= decoded.m_nReserved;
    KeepSpare(decoded.m_buffer);
    WakeWorkerIfRoom();
}

void CDecodeAhead::KeepSpare(std::vector<std::uint8_t>& buffer) {
    // A new buffer for every entry would cost fresh pages from the system.
    if (m_spareBuffers.size() < kAheadEntries && m_nSpareBytes + buffer.size() <= kSpareBytes) {
        m_nSpareBytes += buffer.size();
        m_spareBuffers.push_back(std::move(buffer));
    }
}

void CDecodeAhead::WakeWorkerIfRoom() {
    if (m_bWorkerPaused && m_slots.size() <= kAheadEntries / 2 && m_nOutstanding <= kAheadBytes / 2) {
        m_workerWake.NotifyOne();
    }
}
