/*
 * Keeps the installed context in a file-level pointer, and each new context chains to the one it
 * replaces. The posted-message queue, the modal stack and the wait-cursor count are built here on
 * top of the front-end. RunModalLoop and PumpMessages both drain posted messages before they touch
 * input. Message boxes and the folder chooser push a modal entry for the length of the call.
 */
#include "ui/UiContext.h"

#include <algorithm>

#include "ui/FrontEnd.h"
#include "ui/ModalScope.h"

namespace {

CUiContext* s_pCurrent = nullptr;

} // namespace

CUiContext::CUiContext(CFrontEnd& frontEnd) : m_frontEnd(frontEnd), m_pPrevious(s_pCurrent) {
    s_pCurrent = this;
}

CUiContext::~CUiContext() {
    s_pCurrent = m_pPrevious;
}

CUiContext* CUiContext::Current() {
    return s_pCurrent;
}

CUiContext& GetUi() {
    if (s_pCurrent == nullptr) {
        throw CLogicError("no user-interface context is installed");
    }
    return *s_pCurrent;
}

void CUiContext::Post(const void* pTarget, std::function<void()> fn) {
    m_posted.push_back(CPosted{pTarget, std::move(fn)});
}

void CUiContext::DiscardPosted(const void* pTarget) {
    // Removes every entry for the target and keeps the rest in their order.
    std::erase_if(m_posted, [pTarget](const CPosted& posted) { return posted.m_pTarget == pTarget; });
}

bool CUiContext::DispatchOnePosted() {
    if (m_posted.empty()) {
        return false;
    }
    // Taken off the queue first: the handler may post or discard messages.
    CPosted posted = std::move(m_posted.front());
    m_posted.erase(m_posted.begin());
    posted.m_fn();
    return true;
}

void CUiContext::DispatchAllPosted() {
    while (DispatchOnePosted()) {
    }
}

void CUiContext::PumpMessages() {
    DispatchAllPosted();
    m_frontEnd.PollInput();
    DispatchAllPosted();
}

// Runs one message and then checks isDone again, so a handler that ends the run stops the loop
// before later messages run. The front-end is waited on only when the queue is empty.
bool CUiContext::RunModalLoop(const std::function<bool()>& isDone) {
    while (!isDone()) {
        if (DispatchOnePosted()) {
            continue;
        }
        if (!m_frontEnd.WaitForInput()) {
            return false;
        }
    }
    return true;
}

void CUiContext::PushModal(const void* pOwner) {
    m_modal.push_back(pOwner);
}

void CUiContext::PopModal(const void* pOwner) {
    // Searches from the top: when the same owner was pushed twice, only the innermost entry goes,
    // and an owner not on the stack leaves it unchanged.
    const auto it = std::find(m_modal.rbegin(), m_modal.rend(), pOwner);
    if (it != m_modal.rend()) {
        // std::next(it).base() is the forward iterator to the element that the reverse iterator
        // points at.
        m_modal.erase(std::next(it).base());
    }
}

const void* CUiContext::GetTopModal() const {
    return m_modal.empty() ? nullptr : m_modal.back();
}

int CUiContext::ShowMessageBox(CMessageBox box) {
    if (box.m_strCaption.empty()) {
        box.m_strCaption = m_strAppName;
    }
    // While the box is open, windows below it take no input.
    CModalScope modal(*this, &box);
    return m_frontEnd.ShowMessageBox(box);
}

int CUiContext::ShowMessageBox(std::string_view text, EMessageBoxButtons buttons, EMessageBoxIcon icon,
                               int nDefaultButton) {
    CMessageBox box;
    box.m_strText = text;
    box.m_eButtons = buttons;
    box.m_eIcon = icon;
    box.m_nDefaultButton = nDefaultButton;
    return ShowMessageBox(std::move(box));
}

std::optional<std::string> CUiContext::ChooseFolder(const std::string& title, const std::string& initialPath) {
    // The address of title is the modal owner for the length of the call and is popped before the
    // call returns.
    CModalScope modal(*this, &title);
    return m_frontEnd.ChooseFolder(title, initialPath);
}

void CUiContext::Beep() {
    m_frontEnd.Beep();
}

void CUiContext::BeginWaitCursor() {
    // Only the step from 0 to 1 turns the cursor on: two Begins and one End leave the count at 1
    // and the cursor still on.
    if (m_nWaitCursor++ == 0) {
        m_frontEnd.SetWaitCursor(true);
    }
}

void CUiContext::EndWaitCursor() {
    // An End with no open Begin is ignored, so the count never goes below 0.
    if (m_nWaitCursor > 0 && --m_nWaitCursor == 0) {
        m_frontEnd.SetWaitCursor(false);
    }
}
