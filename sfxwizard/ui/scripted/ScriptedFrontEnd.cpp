/*
 * Drives the wizard from a test script instead of a screen, and records what the wizard showed.
 * Steps queued with Then, Together and AtPump are played in turn by WaitForInput and PollInput.
 * ShowMessageBox and ChooseFolder take their Answer or Folder step from the head of the same
 * queue. The Show/Hide calls track the sheet and a stack of open dialogs, which TopWindow uses to
 * pick the target of input steps. The first mismatch goes through Error, which empties both queues
 * and sets m_bAborted, so every later wait or question ends with its default at once.
 */
#include "ui/scripted/ScriptedFrontEnd.h"

#include <algorithm>
#include <utility>

#include "ui/DialogWindow.h"
#include "ui/WizardPage.h"

namespace {

// Cancel, and any value the switch does not list, falls through to the final return, so every
// button gets a name.
std::string_view ButtonName(EWizardButton button) {
    switch (button) {
    case EWizardButton::Back:
        return "Back";
    case EWizardButton::Next:
        return "Next";
    case EWizardButton::Finish:
        return "Finish";
    case EWizardButton::Cancel:
        break;
    }
    return "Cancel";
}

} // namespace

// Fields that are not named keep the struct's defaults, so m_bWithPrevious starts false and the
// step is delivered on its own.
CScriptStep CScriptStep::Click(int nId) {
    return CScriptStep{.m_eKind = EKind::Click, .m_nId = nId};
}

CScriptStep CScriptStep::Type(int nId, std::string strText) {
    return CScriptStep{.m_eKind = EKind::Type, .m_nId = nId, .m_strText = std::move(strText)};
}

CScriptStep CScriptStep::Press(EWizardButton button) {
    return CScriptStep{.m_eKind = EKind::Press, .m_eButton = button};
}

CScriptStep CScriptStep::Close() {
    return CScriptStep{.m_eKind = EKind::Close};
}

CScriptStep CScriptStep::Answer(int nButtonId) {
    return CScriptStep{.m_eKind = EKind::Answer, .m_nId = nButtonId};
}

CScriptStep CScriptStep::Folder(std::optional<std::string> path) {
    return CScriptStep{.m_eKind = EKind::Folder, .m_folder = std::move(path)};
}

CScriptStep CScriptStep::Call(std::function<void()> fn) {
    return CScriptStep{.m_eKind = EKind::Call, .m_fn = std::move(fn)};
}

// The same text goes to the log and to GetIgnoredInputs, so tests can match ignored steps by it; a
// Folder step without a path reads "folder (cancelled)".
std::string CScriptStep::Describe() const {
    switch (m_eKind) {
    case EKind::Click:
        return "click " + std::to_string(m_nId);
    case EKind::Type:
        return "type " + std::to_string(m_nId) + " \"" + m_strText + "\"";
    case EKind::Press:
        return "press " + std::string(ButtonName(m_eButton));
    case EKind::Close:
        return "close";
    case EKind::Answer:
        return "answer " + std::to_string(m_nId);
    case EKind::Folder:
        return "folder " + (m_folder ? "\"" + *m_folder + "\"" : std::string("(cancelled)"));
    case EKind::Call:
        break;
    }
    return "call";
}

// Linear search that returns the first control with that id, or nullptr when none has it; the
// pointer points into m_controls.
const CScriptedFrontEnd::CControlSnapshot* CScriptedFrontEnd::CWindowSnapshot::Find(int nId) const {
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [nId](const CControlSnapshot& control) { return control.m_nId == nId; });
    return it == m_controls.end() ? nullptr : &*it;
}

CScriptedFrontEnd& CScriptedFrontEnd::Then(CScriptStep step) {
    m_script.push_back(std::move(step));
    return *this;
}

// The first step keeps m_bWithPrevious false and the rest get true: for three steps, false, true,
// true. WaitForInput therefore plays all three before it returns.
CScriptedFrontEnd& CScriptedFrontEnd::Together(std::vector<CScriptStep> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].m_bWithPrevious = i > 0;
        m_script.push_back(std::move(steps[i]));
    }
    return *this;
}

// A multimap, so several steps can share one pump; steps with the same pump keep the order in
// which they were added.
CScriptedFrontEnd& CScriptedFrontEnd::AtPump(int nPump, CScriptStep step) {
    m_injected.emplace(nPump, std::move(step));
    return *this;
}

std::string CScriptedFrontEnd::LogText() const {
    std::string text;
    for (const std::string& line : m_log) {
        text += line;
        text += '\n';
    }
    return text;
}

void CScriptedFrontEnd::Log(std::string strText) {
    m_log.push_back(std::move(strText));
}

// Clearing both queues also makes IsScriptDone true after an abort, so a test has to check
// GetErrors as well.
void CScriptedFrontEnd::Error(std::string strText) {
    Log("ERROR: " + strText);
    m_errors.push_back(std::move(strText));
    // One mismatch is enough: the rest of the script no longer fits.
    m_bAborted = true;
    m_script.clear();
    m_injected.clear();
}

// The most recently shown dialog that is still open wins; otherwise the active page; nullptr when
// neither exists.
CDialogWindow* CScriptedFrontEnd::TopWindow() const {
    if (!m_openDialogs.empty()) {
        return m_openDialogs.back();
    }
    return m_pSheet != nullptr ? m_pSheet->GetActivePage() : nullptr;
}

// Only a page that belongs to a sheet gets the sheet's title, banner and buttons; any other window
// is recorded as a dialog with its template caption.
CScriptedFrontEnd::CWindowSnapshot CScriptedFrontEnd::Snapshot(const CDialogWindow& window) const {
    CWindowSnapshot snapshot;
    snapshot.m_nTemplateId = window.GetTemplateId();
    snapshot.m_nFocusId = window.GetFocusId();
    for (const CControl& control : window.GetControls()) {
        snapshot.m_controls.push_back(CControlSnapshot{control.GetId(), control.GetKind(), control.GetText(),
                                                       control.IsVisible(), control.IsEnabled(), control.IsChecked()});
    }
    const auto* pPage = window.AsWizardPage();
    if (pPage != nullptr && pPage->GetSheet() != nullptr) {
        const CWizardSheet& sheet = *pPage->GetSheet();
        snapshot.m_strTitle = sheet.GetWindowTitle();
        snapshot.m_strBanner = pPage->GetBanner().m_strTitle;
        snapshot.m_nButtons = sheet.GetWizardButtons();
        snapshot.m_bCancelEnabled = sheet.IsButtonEnabled(EWizardButton::Cancel);
    } else {
        snapshot.m_bDialog = true;
        snapshot.m_strTitle = window.GetTemplate().m_strCaption;
    }
    return snapshot;
}

// Returns false only for an Answer or Folder step, which should never reach the input path, after
// Error has ended the script. A refused input step is logged and recorded but returns true, so the
// script goes on. A Call step returns early and is never counted as ignored.
bool CScriptedFrontEnd::Perform(const CScriptStep& step) {
    Log("step: " + step.Describe());
    CDialogWindow* pTop = TopWindow();
    bool bTaken = false;
    switch (step.m_eKind) {
    case CScriptStep::EKind::Click:
        bTaken = pTop != nullptr && pTop->UserClick(step.m_nId);
        break;
    case CScriptStep::EKind::Type:
        bTaken = pTop != nullptr && pTop->UserType(step.m_nId, step.m_strText);
        break;
    case CScriptStep::EKind::Press:
        bTaken = m_pSheet != nullptr && m_pSheet->UserPressButton(step.m_eButton);
        break;
    case CScriptStep::EKind::Close:
        if (!m_openDialogs.empty()) {
            bTaken = m_openDialogs.back()->UserClose();
        } else {
            bTaken = m_pSheet != nullptr && m_pSheet->UserRequestClose();
        }
        break;
    case CScriptStep::EKind::Call:
        step.m_fn();
        return true;
    case CScriptStep::EKind::Answer:
    case CScriptStep::EKind::Folder:
        Error("the script wants to " + step.Describe() + " but nothing asks for it");
        return false;
    }
    if (!bTaken) {
        Log("ignored: " + step.Describe());
        m_ignoredInputs.push_back(step.Describe());
    }
    return true;
}

// The snapshot is taken before any step is played, so it shows what the user saw when asked. For
// the queue Call, Click, Click-with-previous, the Call runs, then both clicks, and the method
// returns true. It returns false once the script is aborted or runs out.
bool CScriptedFrontEnd::WaitForInput() {
    if (const CDialogWindow* pTop = TopWindow()) {
        m_snapshots.push_back(Snapshot(*pTop));
    }
    while (!m_bAborted) {
        if (m_script.empty()) {
            Error("the script ran out while the wizard waits for input");
            break;
        }
        const CScriptStep step = std::move(m_script.front());
        m_script.pop_front();
        const bool bCall = step.m_eKind == CScriptStep::EKind::Call;
        if (!Perform(step)) {
            break;
        }
        const bool bMore = !m_script.empty() && m_script.front().m_bWithPrevious;
        if (!bCall && !bMore) {
            return true;
        }
    }
    return false;
}

// The pump counter goes up on every call, including calls with nothing injected, so AtPump numbers
// count every pump. The steps are copied out and erased before any of them runs, because a failing
// step calls Error, which clears m_injected.
void CScriptedFrontEnd::PollInput() {
    ++m_nPumps;
    const auto [first, last] = m_injected.equal_range(m_nPumps);
    std::vector<CScriptStep> steps;
    for (auto it = first; it != last; ++it) {
        steps.push_back(it->second);
    }
    m_injected.erase(m_nPumps);
    for (const CScriptStep& step : steps) {
        Log("pump " + std::to_string(m_nPumps));
        if (!Perform(step)) {
            break;
        }
    }
}

// Leading Call steps run first, so a test can inspect state while the box is open; the next step
// must then be an Answer.
int CScriptedFrontEnd::ShowMessageBox(const CMessageBox& box) {
    Log("message box \"" + box.m_strText + "\" caption \"" + box.m_strCaption + "\"");
    // Calls placed before the answer run while the box is open.
    while (!m_script.empty() && m_script.front().m_eKind == CScriptStep::EKind::Call) {
        const CScriptStep step = std::move(m_script.front());
        m_script.pop_front();
        Perform(step);
    }
    // This answer is kept when the script is already aborted, when no Answer step comes next, or
    // when the Answer names a button the box lacks.
    int nAnswer = box.GetUnansweredResult();
    if (!m_bAborted) {
        if (m_script.empty() || m_script.front().m_eKind != CScriptStep::EKind::Answer) {
            Error("unexpected message box \"" + box.m_strText + "\"");
        } else {
            const int nScripted = m_script.front().m_nId;
            m_script.pop_front();
            const std::span<const int> buttons = box.GetButtons();
            if (std::find(buttons.begin(), buttons.end(), nScripted) == buttons.end()) {
                Error("message box \"" + box.m_strText + "\" has no button " + std::to_string(nScripted));
            } else {
                nAnswer = nScripted;
            }
        }
    }
    // The box is recorded in every case, even when it was answered by default after an error.
    Log("answer " + std::to_string(nAnswer));
    m_messageBoxes.push_back(CMessageBoxRecord{box, nAnswer});
    return nAnswer;
}

// The request is recorded before the abort check, so GetFolderRequests also lists choosers opened
// after a mismatch; nullopt means the chooser was cancelled.
std::optional<std::string> CScriptedFrontEnd::ChooseFolder(const std::string& title,
                                                           const std::string& initialPath) {
    Log("folder chooser \"" + title + "\" at \"" + initialPath + "\"");
    m_folderRequests.push_back(CFolderRecord{title, initialPath});
    if (m_bAborted) {
        return std::nullopt;
    }
    if (m_script.empty() || m_script.front().m_eKind != CScriptStep::EKind::Folder) {
        Error("unexpected folder chooser");
        return std::nullopt;
    }
    std::optional<std::string> chosen = std::move(m_script.front().m_folder);
    m_script.pop_front();
    return chosen;
}

// While no sheet is set, Press steps and a Close with no dialog open are refused and land in
// GetIgnoredInputs.
void CScriptedFrontEnd::ShowSheet(CWizardSheet& sheet) {
    Log("sheet shown");
    m_pSheet = &sheet;
}

void CScriptedFrontEnd::HideSheet(CWizardSheet& /*sheet*/) {
    Log("sheet hidden");
    m_pSheet = nullptr;
}

void CScriptedFrontEnd::ShowDialog(CDialogWindow& dialog) {
    Log("dialog " + std::to_string(dialog.GetTemplateId()) + " shown");
    m_openDialogs.push_back(&dialog);
    m_dialogsShown.push_back(Snapshot(dialog));
}

// Every entry for this dialog is removed, wherever it sits in the stack, so dialogs need not close
// in the reverse order of opening.
void CScriptedFrontEnd::HideDialog(CDialogWindow& dialog) {
    Log("dialog " + std::to_string(dialog.GetTemplateId()) + " hidden");
    std::erase(m_openDialogs, &dialog);
}

void CScriptedFrontEnd::OnSheetChanged(CWizardSheet& sheet, ESheetChange change) {
    const CWizardPage* pPage = sheet.GetActivePage();
    // 0 stands for no active page, both in the log and in the records.
    const int nPage = pPage != nullptr ? pPage->GetTemplateId() : 0;
    switch (change) {
    case ESheetChange::ActivePage:
        Log("page " + std::to_string(nPage) + " active");
        m_activatedPages.push_back(nPage);
        break;
    case ESheetChange::Buttons:
        Log("buttons " + std::to_string(sheet.GetWizardButtons()) +
            (sheet.IsButtonEnabled(EWizardButton::Cancel) ? " cancel" : " no cancel"));
        m_buttonStates.push_back(
            CButtonsRecord{nPage, sheet.GetWizardButtons(), sheet.IsButtonEnabled(EWizardButton::Cancel)});
        break;
    case ESheetChange::Caption:
        Log("title \"" + sheet.GetWindowTitle() + "\"");
        break;
    }
}

// Only text changes are recorded, with the text read back from the window when the notice arrives.
void CScriptedFrontEnd::OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) {
    if (change != EControlChange::Text) {
        return;
    }
    const std::string text = window.GetItemText(nControlId);
    Log("text " + std::to_string(window.GetTemplateId()) + "/" + std::to_string(nControlId) + " \"" + text + "\"");
    m_textChanges.push_back(CTextRecord{window.GetTemplateId(), nControlId, text});
}

// No state to keep in step: snapshots are taken from the live window when they are needed.
void CScriptedFrontEnd::OnWindowChanged(CDialogWindow& /*window*/) {}

void CScriptedFrontEnd::UpdateNow(CDialogWindow& /*window*/) {}

void CScriptedFrontEnd::Beep() {
    Log("beep");
    ++m_nBeeps;
}

// Only switching on counts as a run; each call with true adds one, even if the cursor is already
// on.
void CScriptedFrontEnd::SetWaitCursor(bool bWait) {
    Log(bWait ? "wait cursor on" : "wait cursor off");
    if (bWait) {
        ++m_nWaitCursorRuns;
    }
    m_bWaitCursor = bWait;
}
