/*
 * Gives each button set of a message box its button ids, and derives from them which id is the
 * default, what Escape answers, and what an unanswered box returns. It also gives the caption text
 * for each button id.
 */
#include "ui/MessageBox.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array kOk{ButtonId::Ok};
constexpr std::array kYesNo{ButtonId::Yes, ButtonId::No};
constexpr std::array kAbortRetryIgnore{ButtonId::Abort, ButtonId::Retry, ButtonId::Ignore};

} // namespace

std::span<const int> CMessageBox::GetButtons() const {
    switch (m_eButtons) {
    case EMessageBoxButtons::YesNo:
        return kYesNo;
    case EMessageBoxButtons::AbortRetryIgnore:
        return kAbortRetryIgnore;
    case EMessageBoxButtons::Ok:
        break;
    }
    // A value outside the enum also ends up here and gets the single OK button.
    return kOk;
}

int CMessageBox::GetDefaultButton() const {
    const std::span<const int> buttons = GetButtons();
    const bool bKnown = std::find(buttons.begin(), buttons.end(), m_nDefaultButton) != buttons.end();
    // A default that is not among the set's buttons falls back to the first one; for example,
    // Retry on a YesNo box gives Yes.
    return bKnown ? m_nDefaultButton : buttons.front();
}

int CMessageBox::GetEscapeResult() const {
    // Only an OK-only box has an Escape answer; 0 means Escape answers nothing.
    return m_eButtons == EMessageBoxButtons::Ok ? ButtonId::Ok : 0;
}

int CMessageBox::GetUnansweredResult() const {
    if (const int nEscape = GetEscapeResult(); nEscape != 0) {
        return nEscape;
    }
    const std::span<const int> buttons = GetButtons();
    // The first stopping button found in the order No, Abort, Cancel is used. YesNo yields No, and
    // AbortRetryIgnore yields Abort.
    for (const int nStop : {ButtonId::No, ButtonId::Abort, ButtonId::Cancel}) {
        if (std::find(buttons.begin(), buttons.end(), nStop) != buttons.end()) {
            return nStop;
        }
    }
    return GetDefaultButton();
}

std::string_view GetButtonText(int nButtonId) {
    switch (nButtonId) {
    case ButtonId::Ok:
        return "OK";
    case ButtonId::Cancel:
        return "Cancel";
    case ButtonId::Abort:
        return "&Abort";
    case ButtonId::Retry:
        return "&Retry";
    case ButtonId::Ignore:
        return "&Ignore";
    case ButtonId::Yes:
        return "&Yes";
    case ButtonId::No:
        return "&No";
    // An unknown id gets an empty caption.
    default:
        return {};
    }
}
