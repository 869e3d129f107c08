#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Watches the run page from the outside while a run goes on, without
// asking the wizard to draw anything: what the screen shows of it, and how
// long the wizard takes to answer a message (it can repaint only when it
// answers). Made while the question that starts the run is on screen;
// Start just before the key that answers it, Stop once the run is over.
class CRunPageWatch {
public:
    using Milliseconds = std::chrono::milliseconds;

    struct CResult {
        // From Start to the first picture in which the question is gone and
        // the status line shows text.
        Milliseconds m_firstPaint{-1};
        // How far the bar was filled in that first picture (0 to 1).
        double m_firstPaintFill = 0;
        // The longest time the wizard took to answer one message.
        Milliseconds m_longestWait{0};
        // The different fillings of the bar seen, in the order seen.
        std::vector<int> m_barFillings;
        std::size_t m_nBarSteps = 0;
        bool m_bBarWentBack = false;
        Milliseconds m_run{0};
        // What stopped the watch (a blank picture), if anything.
        std::string m_strError;

        // Throws std::runtime_error unless the first status was on screen
        // before the bar had moved half-way, and the bar moved forward
        // through at least three positions and never back.
        void Check() const;
    };

    // sheet: the wizard's window; question: the question's rectangle on
    // the screen. The pictures of the first status and of the bar under
    // way are written to the two paths.
    CRunPageWatch(HWND sheet, RECT question, std::wstring firstPicture, std::wstring progressPicture);
    ~CRunPageWatch();
    CRunPageWatch(const CRunPageWatch&) = delete;
    CRunPageWatch& operator=(const CRunPageWatch&) = delete;

    void Start();
    void Stop();
    [[nodiscard]] CResult Result() const;

private:
    void WatchScreen();
    void WatchScreenSteps();
    void WatchAnswers();

    HWND m_sheet;
    RECT m_question;
    std::wstring m_firstPicture;
    std::wstring m_progressPicture;
    // The question's dark pixels (its text and button edges), on the screen.
    std::vector<POINT> m_questionInk;

    std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_bStop{false};
    std::thread m_screen;
    std::thread m_answers;
    mutable std::mutex m_mutex;
    CResult m_result;
};
