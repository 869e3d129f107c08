#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ExtractionHost.h"
#include "MemoryFile.h"
#include "PayloadView.h"
#include "StatusThrottle.h"

// Turns the embedded ZIP payload ("ARCHIVE") into files under a target
// directory. One call of Run is one extraction run; the outcome reaches the
// user through the host (one message box on failure), never through a
// result. The payload is mapped once; a password-protected one is read
// through a view that decrypts what the ZIP reader reads, as it reads it,
// straight from the read-only mapping. Both serve every later run.
//
// Lives as long as the run page that owns it and implements the host, e.g.
//     class CPageRun : public CPageBase, public CExtractionHost {
//         CExtractionEngine m_engine{*this};
//     };
class CExtractionEngine {
public:
    explicit CExtractionEngine(CExtractionHost& host);
    ~CExtractionEngine();

    CExtractionEngine(const CExtractionEngine&) = delete;
    CExtractionEngine& operator=(const CExtractionEngine&) = delete;

    // One extraction run into `targetDir`, an existing absolute directory
    // without a trailing separator. `overwriteExisting` is the page's
    // "Overwrite Existing Files" choice: existing files are then replaced
    // without a question.
    void Run(const std::string& targetDir, bool overwriteExisting);

    // Makes the run stop (with message 207) where it next looks: before
    // loading the payload, before its next entry, or within a long entry or
    // decryption, whose partial file is then removed. Meant to be called
    // from within the host's PumpMessages, the run's first one included.
    void RequestAbort() { m_bAbortRequested = true; }

    // From the start of a run (before its first pump) until it fails; a
    // successful run leaves it set (the wizard moves on to the finish page).
    [[nodiscard]] bool IsRunning() const { return m_bRunning; }

    // Whether the last run failed on a fault of the archive itself (its ZIP
    // structure or an entry's data, CZipException) rather than of the
    // system, so that a caller can tell a damaged archive from a failed
    // extraction.
    [[nodiscard]] bool DidLastRunFindDamage() const { return m_bDamageFound; }

    // What the last run put in place, counted up to where it stopped:
    // entries made (files, links and folders, also a folder that was
    // there), the bytes of the files' data, and existing files kept
    // (Skip, Skip All).
    struct CRunTotals {
        std::uint64_t m_nEntries = 0;
        std::uint64_t m_nBytes = 0;
        std::uint64_t m_nKept = 0;
    };
    [[nodiscard]] const CRunTotals& GetLastRunTotals() const { return m_totals; }

    // The clock that spaces the status updates (CStatusThrottle); tests
    // give one of their own so that which updates are drawn is certain.
    void SetClock(CStatusThrottle::Clock clock) { m_clock = std::move(clock); }

private:
    class CRun;

    // The bytes that the ZIP reader reads: the mapped resource, or the
    // decrypting view of it. Empty until a run has loaded the payload.
    [[nodiscard]] CPayloadView Payload() const;

    CExtractionHost& m_host;
    CStatusThrottle::Clock m_clock = [] { return CMonotonicClock::now(); };
    CMemoryFile m_payloadFile;                    // read-only view of "ARCHIVE"
    CPayloadView m_decryptingView;                // over m_payloadFile, when protected
    bool m_bDecrypted = false;
    bool m_bRunning = false;
    bool m_bAbortRequested = false;
    bool m_bDamageFound = false;
    CRunTotals m_totals;
};
