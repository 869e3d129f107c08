#include "RunPageWatch.h"

#include <algorithm>
#include <stdexcept>

#include "Screenshot.h"
#include "resources/ResourceIds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pixels at each end of the bar's client area that may be its own frame.
constexpr int kBarFrame = 3;

// Text and edges: what a blank face or background never is.
bool IsDark(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFFu) + ((pixel >> 8) & 0xFFu) + (pixel & 0xFFu) < 3 * 100;
}

// A picture of the screen once two in a row are the same.
std::vector<std::uint8_t> SteadyPicture(const RECT& rc) {
    std::vector<std::uint8_t> previous;
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::uint8_t> current = TakeScreenPicture(rc);
        if (!current.empty() && current == previous) {
            return current;
        }
        previous = std::move(current);
        Sleep(5);
    }
    throw std::runtime_error("the question never stood still on the screen");
}

RECT ScreenRect(HWND hwnd, bool bClient) {
    RECT rc{};
    if (bClient) {
        GetClientRect(hwnd, &rc);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    } else {
        GetWindowRect(hwnd, &rc);
    }
    return rc;
}

bool Contains(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

CRunPageWatch::CRunPageWatch(HWND sheet, RECT question, std::wstring firstPicture, std::wstring progressPicture)
    : m_sheet(sheet), m_question(question), m_firstPicture(std::move(firstPicture)),
      m_progressPicture(std::move(progressPicture)) {
    const std::vector<std::uint8_t> picture = SteadyPicture(m_question);
    const int nWidth = m_question.right - m_question.left;
    const int nHeight = m_question.bottom - m_question.top;
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            if (IsDark(PixelAt(picture, x, y))) {
                m_questionInk.push_back(POINT{m_question.left + x, m_question.top + y});
            }
        }
    }
}

CRunPageWatch::~CRunPageWatch() {
    Stop();
}

void CRunPageWatch::Start() {
    m_start = Clock::now();
    m_screen = std::thread([this] { WatchScreen(); });
    m_answers = std::thread([this] { WatchAnswers(); });
}

void CRunPageWatch::Stop() {
    m_bStop = true;
    if (m_screen.joinable()) {
        m_screen.join();
    }
    if (m_answers.joinable()) {
        m_answers.join();
    }
    const std::lock_guard lock(m_mutex);
    if (m_result.m_run.count() == 0) {
        m_result.m_run = Since(m_start);
    }
}

CRunPageWatch::CResult CRunPageWatch::Result() const {
    const std::lock_guard lock(m_mutex);
    return m_result;
}

void CRunPageWatch::WatchScreen() {
    try {
        WatchScreenSteps();
    } catch (const std::exception& error) {
        const std::lock_guard lock(m_mutex);
        m_result.m_strError = error.what();
    }
}

void CRunPageWatch::WatchScreenSteps() {
    bool bProgressPictured = false;
    int nLastFill = -1;
    bool bEmptyKnown = false;
    std::uint32_t empty = 0;
    while (!m_bStop) {
        HWND page = GetDlgItem(m_sheet, IDD_PAGE_RUN);
        if (page == nullptr || IsWindowVisible(page) == FALSE) {
            Sleep(2);
            continue;
        }
        const RECT sheet = ScreenRect(m_sheet, false);
        const RECT status = ScreenRect(GetDlgItem(page, IDC_RUN_STATUS), false);
        const RECT bar = ScreenRect(GetDlgItem(page, IDC_RUN_PROGRESS), true);
        const std::vector<std::uint8_t> picture = TakeScreenPicture(sheet);
        // A picture taken as the finish page replaced the run page is not one
        // of the run page.
        if (picture.empty() || IsWindowVisible(page) == FALSE) {
            continue;
        }
        const auto dark = [&](POINT pt) { return IsDark(PixelAt(picture, pt.x - sheet.left, pt.y - sheet.top)); };

        std::size_t nInkLeft = 0;
        std::size_t nInkSeen = 0;
        for (const POINT pt : m_questionInk) {
            if (Contains(sheet, pt)) {
                ++nInkSeen;
                nInkLeft += dark(pt) ? 1U : 0U;
            }
        }
        int nStatusInk = 0;
        for (int y = status.top; y < status.bottom; ++y) {
            for (int x = status.left; x < status.right; ++x) {
                nStatusInk += dark(POINT{x, y}) ? 1 : 0;
            }
        }
        // The question gone (at most a tenth of its ink still dark where it
        // was: the page's own text may fall on some of it), and more text in
        // the status line than the template's "...".
        const bool bFirstPaint = !bEmptyKnown && nInkLeft * 10 <= nInkSeen && nStatusInk >= 30;
        // The bar: its pixels on the middle row that are not its empty
        // background, which it shows at its right end in that first picture
        // (a few pixels in, past any frame that the bar draws inside). Were
        // the bar full there, no later picture would show it move.
        const int nRow = (bar.top + bar.bottom) / 2 - sheet.top;
        const int nLeft = bar.left + kBarFrame;
        const int nRight = bar.right - kBarFrame;
        if (bFirstPaint) {
            empty = PixelAt(picture, nRight - 1 - sheet.left, nRow);
            bEmptyKnown = true;
        }
        int nFill = 0;
        for (int x = nLeft; x < nRight; ++x) {
            nFill += PixelAt(picture, x - sheet.left, nRow) != empty ? 1 : 0;
        }
        const double fill = nRight > nLeft ? static_cast<double>(nFill) / (nRight - nLeft) : 0;

        const std::lock_guard lock(m_mutex);
        if (bFirstPaint) {
            m_result.m_firstPaint = Since(m_start);
            m_result.m_firstPaintFill = fill;
            SaveWindowPicture(picture, m_firstPicture);
        }
        if (m_result.m_firstPaint.count() >= 0 && nFill != nLastFill) {
            if (nFill < nLastFill) {
                m_result.m_bBarWentBack = true;
            }
            nLastFill = nFill;
            m_result.m_barFillings.push_back(nFill);
            m_result.m_nBarSteps = m_result.m_barFillings.size();
            if (!bProgressPictured && fill >= 0.25 && fill <= 0.75) {
                SaveWindowPicture(picture, m_progressPicture);
                bProgressPictured = true;
            }
        }
        Sleep(2);
    }
}

void CRunPageWatch::WatchAnswers() {
    while (!m_bStop) {
        const Clock::time_point asked = Clock::now();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(m_sheet, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) == 0 &&
            IsWindow(m_sheet) == FALSE) {
            return;
        }
        const std::chrono::milliseconds waited = Since(asked);
        {
            const std::lock_guard lock(m_mutex);
            m_result.m_longestWait = std::max(m_result.m_longestWait, waited);
        }
        Sleep(2);
    }
}

void CRunPageWatch::CResult::Check() const {
    if (!m_strError.empty()) {
        throw std::runtime_error(m_strError);
    }
    if (m_firstPaint.count() < 0) {
        throw std::runtime_error("the run page never showed its status in place of the question");
    }
    if (m_firstPaintFill >= 0.5) {
        throw std::runtime_error("the run page showed its first status only with the bar half-way");
    }
    if (m_nBarSteps < 3 || m_bBarWentBack) {
        std::string seen;
        for (const int nFill : m_barFillings) {
            seen += " " + std::to_string(nFill);
        }
        throw std::runtime_error("the bar did not move forward through three positions on the screen:" + seen);
    }
}
