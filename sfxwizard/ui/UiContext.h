#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TextException.h"
#include "ui/MessageBox.h"

class CFrontEnd;

// The one user-interface context of the process: the front-end in use, the
// queue of posted messages, the stack of modal windows, the wait cursor, and
// the application name that captions message boxes. Constructing one
// installs it (GetUi() returns it); destroying it restores the one before.
// Everything runs on one thread.
class CUiContext {
public:
    explicit CUiContext(CFrontEnd& frontEnd);
    ~CUiContext();
    CUiContext(const CUiContext&) = delete;
    CUiContext& operator=(const CUiContext&) = delete;

    // The installed context, or nullptr.
    [[nodiscard]] static CUiContext* Current();

    [[nodiscard]] CFrontEnd& GetFrontEnd() { return m_frontEnd; }

    // ---- posted messages ----
    // Queues fn for pTarget (a window or sheet); it runs after the current
    // handler has returned, in posting order.
    void Post(const void* pTarget, std::function<void()> fn);
    // Drops what is still queued for pTarget (it is being destroyed).
    void DiscardPosted(const void* pTarget);
    // Runs the oldest posted message; false when the queue was empty.
    bool DispatchOnePosted();
    // Runs posted messages until the queue is empty (those posted meanwhile
    // included).
    void DispatchAllPosted();
    [[nodiscard]] bool HasPosted() const { return !m_posted.empty(); }

    // Posted messages come before input, as on the desktop: every posted
    // message runs, then the input already waiting is delivered (each input
    // followed by what it posted, see DeliverInput), then what is left.
    // Returns without blocking.
    void PumpMessages();
    // Runs posted messages and waits for input until isDone(). False when
    // the input ended first.
    bool RunModalLoop(const std::function<bool()>& isDone);

    // ---- modal windows ----
    // The innermost modal thing (sheet, dialog, or a box being shown) takes
    // the input; windows below it ignore input.
    void PushModal(const void* pOwner);
    void PopModal(const void* pOwner);
    [[nodiscard]] const void* GetTopModal() const;

    // ---- services ----
    // An empty caption becomes the application name.
    int ShowMessageBox(CMessageBox box);
    int ShowMessageBox(std::string_view text, EMessageBoxButtons buttons, EMessageBoxIcon icon,
                       int nDefaultButton = 0);
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialPath);
    void Beep();
    // Nested begin/end pairs: the cursor is a wait cursor while any is open.
    void BeginWaitCursor();
    void EndWaitCursor();
    [[nodiscard]] bool IsWaitCursor() const { return m_nWaitCursor > 0; }

    void SetAppName(std::string strName) { m_strAppName = std::move(strName); }
    [[nodiscard]] const std::string& GetAppName() const { return m_strAppName; }

private:
    struct CPosted {
        const void* m_pTarget;
        std::function<void()> m_fn;
    };

    CFrontEnd& m_frontEnd;
    CUiContext* m_pPrevious;
    std::vector<CPosted> m_posted;  // a few at a time, oldest first
    std::vector<const void*> m_modal;
    int m_nWaitCursor = 0;
    std::string m_strAppName;
};

// The installed context; throws CLogicError when there is none.
[[nodiscard]] CUiContext& GetUi();

// Delivers one user input (the body of a User* call) and then runs every
// message posted so far, so that the next input, even one that was already
// waiting, is judged against the state those messages leave (the buttons a
// new page posts, a run it starts) and never against a stale one.
template <typename TInput>
bool DeliverInput(TInput&& input) {
    const bool bTaken = std::forward<TInput>(input)();
    if (CUiContext* pUi = CUiContext::Current()) {
        pUi->DispatchAllPosted();
    }
    return bTaken;
}

// Holds the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor() { GetUi().BeginWaitCursor(); }
    ~CWaitCursor() { GetUi().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
