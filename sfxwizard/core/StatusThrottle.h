#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ExtractionHost.h"
#include "MonotonicClock.h"

// The run's status reaches the host at most once every kInterval: over many
// small entries, drawing every one of them (a repaint of the wizard, a line
// into a pipe) would cost more than the entries. The latest status waits
// and is drawn once the interval has passed, and always before anything
// else that the user is shown (a question, the final message, the end of
// the run), so that what is on screen is never older than what follows it.
class CStatusThrottle {
public:
    using Clock = std::function<CMonotonicClock::time_point()>;
    // 25 updates a second.
    static constexpr std::chrono::milliseconds kInterval{40};

    CStatusThrottle(CExtractionHost& host, Clock clock) : m_host(host), m_clock(std::move(clock)) {}

    // The new status; drawn now when the last drawing is old enough.
    void Show(const std::string& text, std::uint32_t index, std::uint32_t count) {
        m_pending = SStatus{text, index, count};
        Draw(false);
    }

    // Draws the waiting status, if any: when `now`, whatever the time,
    // otherwise only when the interval has passed.
    void Draw(bool now) {
        if (!m_pending) {
            return;
        }
        const auto time = m_clock();
        if (!now && m_lastDrawn && time - *m_lastDrawn < kInterval) {
            return;
        }
        m_lastDrawn = time;
        const SStatus status = std::move(*m_pending);
        m_pending.reset();
        m_host.ShowStatus(status.m_strText, status.m_nIndex, status.m_nCount);
    }

private:
    struct SStatus {
        std::string m_strText;
        std::uint32_t m_nIndex;
        std::uint32_t m_nCount;
    };

    CExtractionHost& m_host;
    Clock m_clock;
    std::optional<SStatus> m_pending;
    std::optional<CMonotonicClock::time_point> m_lastDrawn;
};
