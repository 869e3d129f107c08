#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// How much sfxpack says about a run: --quiet, the default, --verbose.
enum class EPackVerbosity { Quiet, Normal, Verbose };

// What sfxpack tells the user while it packs. On a terminal (standard error
// is one) a single status line is redrawn in place at most a few times a
// second: entries and bytes done of the total, the rate and the time left;
// it is wiped at the end. Elsewhere (a pipe, a log file) nothing of it is
// written. --verbose lists each entry on standard output as it is added;
// --quiet drops the summary line that ends a successful run.
class CPackProgress {
public:
    CPackProgress(EPackVerbosity verbosity, bool drawOnTerminal);
    CPackProgress(const CPackProgress&) = delete;
    CPackProgress& operator=(const CPackProgress&) = delete;
    ~CPackProgress();

    void Start(std::uint64_t totalEntries, std::uint64_t totalBytes);
    // Bytes of the current entry read so far (for large files).
    void AddBytes(std::uint64_t bytes);
    // An entry is complete; `bytes` are those not yet reported by AddBytes.
    void EntryDone(const std::string& name, std::uint64_t bytes);
    // Wipes the status line.
    void Finish();
    // The line that ends a successful run, unless quiet.
    void Summary(const std::string& text);

private:
    void Draw(bool force);
    void Wipe();

    EPackVerbosity m_eVerbosity;
    bool m_bTerminal;
    bool m_bDrawn = false;
    std::uint64_t m_nTotalEntries = 0;
    std::uint64_t m_nTotalBytes = 0;
    std::uint64_t m_nEntries = 0;
    std::uint64_t m_nBytes = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// "512 bytes", "1.5 KiB", "3.2 GiB".
std::string FormatByteSize(std::uint64_t bytes);
