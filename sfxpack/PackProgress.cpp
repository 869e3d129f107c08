/*
 * Keeps running counts of entries and bytes and redraws one status line from them on standard
 * error. AddBytes and EntryDone add to the counts and call Draw. Draw does nothing off a terminal
 * and, unless Start forces it, draws at most once per kRedrawInterval. m_bDrawn records a line on
 * screen, so Wipe erases only then.
 */
#include "PackProgress.h"

#include <algorithm>

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

std::string FormatByteSize(std::uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Divides by 1024 until the value is under 1024 or the last unit is reached: 1536 bytes gives
    // 1.5 KiB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

CPackProgress::CPackProgress(EPackVerbosity verbosity, bool drawOnTerminal)
    : m_eVerbosity(verbosity), m_bTerminal(drawOnTerminal), m_start(std::chrono::steady_clock::now()) {}

CPackProgress::~CPackProgress() { Wipe(); }

void CPackProgress::Start(std::uint64_t totalEntries, std::uint64_t totalBytes) {
    m_nTotalEntries = totalEntries;
    m_nTotalBytes = totalBytes;
    m_start = std::chrono::steady_clock::now();
    Draw(true);
}

void CPackProgress::AddBytes(std::uint64_t bytes) {
    m_nBytes += bytes;
    Draw(false);
}

void CPackProgress::EntryDone(const std::string& name, std::uint64_t bytes) {
    ++m_nEntries;
    m_nBytes += bytes;
    if (m_eVerbosity == EPackVerbosity::Verbose) {
        // The status line is erased first so the name starts on a clean line; a later Draw puts
        // the status back.
        Wipe();
        std::fprintf(stdout, "%s\n", name.c_str());
        std::fflush(stdout);
    }
    Draw(false);
}

void CPackProgress::Finish() { Wipe(); }

void CPackProgress::Summary(const std::string& text) {
    Wipe();
    if (m_eVerbosity != EPackVerbosity::Quiet) {
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }
}

void CPackProgress::Draw(bool force) {
    if (!m_bTerminal) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDraw < kRedrawInterval) {
        return;
    }
    m_lastDraw = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    // No rate is shown in the first 0.2 seconds, when a tiny elapsed time would give an unsteady
    // figure.
    const double rate = seconds > 0.2 ? static_cast<double>(m_nBytes) / seconds : 0;
    std::string line = std::to_string(m_nEntries) + "/" + std::to_string(m_nTotalEntries) + " entries, " +
                       FormatByteSize(m_nBytes) + " of " + FormatByteSize(m_nTotalBytes);
    if (rate > 0) {
        line += ", " + FormatByteSize(static_cast<std::uint64_t>(rate)) + "/s";
        // min keeps the subtraction from wrapping when more bytes arrive than Start was told. With
        // 60 MiB of 100 MiB done at 2 MiB/s, 20 seconds are left, shown as 0:20.
        const double left = static_cast<double>(m_nTotalBytes - std::min(m_nBytes, m_nTotalBytes)) / rate;
        char text[32];
        std::snprintf(text, sizeof text, ", %d:%02d left", static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        line += text;
    }
    // Carriage return, the line, and erase what an older, longer line left.
    std::fprintf(stderr, "\rsfxpack: %s\x1b[K", line.c_str());
    std::fflush(stderr);
    m_bDrawn = true;
}

void CPackProgress::Wipe() {
    if (m_bDrawn) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        m_bDrawn = false;
    }
}
