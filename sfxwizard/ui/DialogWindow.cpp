/*
 * Keeps the live controls of a window built from its dialog template and reports each effective
 * change to the front-end of the current UI context. Create instantiates the controls and runs
 * OnInitDialog, and Destroy undoes that. Between the two, setters look controls up by id, change
 * their state and call Notify, which stays silent while the window is not created or no context
 * exists. UserClick and UserType accept input only when this window is the top modal one. They
 * update state first, then run handlers from the command and change tables. UpdateData drives
 * DoDataExchange and turns a CDataExchangeFailure into a false result.
 */
#include "ui/DialogWindow.h"

#include <algorithm>
#include <utility>

#include "ui/FrontEnd.h"
#include "ui/UiContext.h"

namespace {

// Throwing here means a constructed window always holds a template.
const CDialogTemplate& RequireTemplate(int nTemplateId) {
    const CDialogTemplate* pTemplate = FindDialogTemplate(nTemplateId);
    if (pTemplate == nullptr) {
        throw CLogicError("no dialog template " + std::to_string(nTemplateId));
    }
    return *pTemplate;
}

} // namespace

CDialogWindow::CDialogWindow(int nTemplateId) : m_pTemplate(&RequireTemplate(nTemplateId)) {}

CDialogWindow::~CDialogWindow() {
    // PostCommand's queued lambdas hold this, so what was posted for the window is discarded
    // before it goes.
    if (CUiContext* pUi = CUiContext::Current()) {
        pUi->DiscardPosted(this);
    }
}

void CDialogWindow::Create() {
    if (m_bCreated) {
        return;
    }
    // Clearing first drops any controls left over if the window is created again after Destroy.
    m_controls.clear();
    for (const CControlTemplate& source : m_pTemplate->m_controls) {
        m_controls.emplace_back(source);
    }
    // Like a dialog box, the window starts with the focus on the first
    // control that the user can tab to.
    m_nFocusId = 0;
    for (const CControl& control : m_controls) {
        if (control.HasStyle(ControlStyle::TabStop) && control.TakesInput()) {
            m_nFocusId = control.GetId();
            break;
        }
    }
    // Set before OnInitDialog so that the changes it makes through UpdateData(false) pass Notify's
    // created check and reach the front-end.
    m_bCreated = true;
    OnInitDialog();
}

void CDialogWindow::Destroy() {
    if (!m_bCreated) {
        return;
    }
    // OnDestroy runs while the controls still exist, so it can read their final state.
    OnDestroy();
    m_controls.clear();
    m_nFocusId = 0;
    m_bCreated = false;
    if (CUiContext* pUi = CUiContext::Current()) {
        pUi->DiscardPosted(this);
    }
}

const CControl* CDialogWindow::GetItem(int nId) const {
    for (const CControl& control : m_controls) {
        if (control.GetId() == nId) {
            return &control;
        }
    }
    return nullptr;
}

CControl* CDialogWindow::FindItem(int nId) {
    // Reuses the const lookup so the search is written once; the object itself is non-const here.
    return const_cast<CControl*>(std::as_const(*this).GetItem(nId));
}

void CDialogWindow::Notify(int nId, EControlChange change) {
    if (CUiContext* pUi = CUiContext::Current(); pUi != nullptr && m_bCreated) {
        pUi->GetFrontEnd().OnControlChanged(*this, nId, change);
    }
}

void CDialogWindow::NotifyWindowChanged() {
    if (CUiContext* pUi = CUiContext::Current(); pUi != nullptr && m_bCreated) {
        pUi->GetFrontEnd().OnWindowChanged(*this);
    }
}

void CDialogWindow::RaiseChange(int nId) {
    // Only ids mapped with MapChange run anything; there is no fallback like OnCommand.
    if (const auto* pHandler = m_changeHandlers.Find(nId); pHandler != nullptr) {
        (*pHandler)();
    }
}

void CDialogWindow::SetItemText(int nId, std::string_view text) {
    CControl* pControl = FindItem(nId);
    if (pControl == nullptr) {
        return;
    }
    pControl->m_strText = text;
    // The kind is read before Notify, so pControl is not used after the front-end has run.
    const bool bEdit = pControl->GetKind() == EControlKind::Edit;
    Notify(nId, EControlChange::Text);
    if (bEdit) {
        RaiseChange(nId);
    }
}

std::string CDialogWindow::GetItemText(int nId) const {
    const CControl* pControl = GetItem(nId);
    return pControl != nullptr ? pControl->GetText() : std::string();
}

void CDialogWindow::SetStyleBits(int nId, std::uint32_t nStyle, bool bSet) {
    CControl* pControl = FindItem(nId);
    if (pControl == nullptr) {
        return;
    }
    // Notices are sent only on a real change; for example, disabling a control that already has
    // Disabled leaves nNew equal to the old bits and sends nothing.
    const std::uint32_t nNew = bSet ? (pControl->m_nStyle | nStyle) : (pControl->m_nStyle & ~nStyle);
    if (nNew != pControl->m_nStyle) {
        pControl->m_nStyle = nNew;
        Notify(nId, EControlChange::State);
    }
}

void CDialogWindow::EnableItem(int nId, bool bEnable) {
    SetStyleBits(nId, ControlStyle::Disabled, !bEnable);
}

void CDialogWindow::ShowItem(int nId, bool bShow) {
    SetStyleBits(nId, ControlStyle::Hidden, !bShow);
}

void CDialogWindow::ModifyItemStyle(int nId, std::uint32_t nRemove, std::uint32_t nAdd) {
    // Removal runs before addition, so a bit named in both nRemove and nAdd ends up set.
    SetStyleBits(nId, nRemove, false);
    SetStyleBits(nId, nAdd, true);
}

void CDialogWindow::CheckItem(int nId, bool bCheck) {
    CControl* pControl = FindItem(nId);
    if (pControl != nullptr && pControl->m_bChecked != bCheck) {
        pControl->m_bChecked = bCheck;
        Notify(nId, EControlChange::State);
    }
}

bool CDialogWindow::IsItemChecked(int nId) const {
    const CControl* pControl = GetItem(nId);
    return pControl != nullptr && pControl->IsChecked();
}

void CDialogWindow::SetItemFocus(int nId) {
    // Sends a Focus notice even when nId already had the focus.
    if (HasItem(nId)) {
        m_nFocusId = nId;
        Notify(nId, EControlChange::Focus);
    }
}

void CDialogWindow::DestroyItem(int nId) {
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [nId](const CControl& control) { return control.GetId() == nId; });
    if (it == m_controls.end()) {
        return;
    }
    m_controls.erase(it);
    if (m_nFocusId == nId) {
        m_nFocusId = 0;
    }
    // The notice comes after the erase, so the front-end already finds that the id no longer
    // resolves.
    Notify(nId, EControlChange::Destroyed);
}

std::vector<int> CDialogWindow::GetRadioGroup(int nId) const {
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [nId](const CControl& control) { return control.GetId() == nId; });
    std::vector<int> group;
    if (it == m_controls.end()) {
        return group;
    }
    auto first = it;
    // Walks back to the nearest Group control, or to the first control when none is marked. For
    // example, with A(Group, radio), B radio, C radio, D(Group, check box), asking for C starts at
    // A and yields A, B, C, stopping at D.
    while (first != m_controls.begin() && !first->HasStyle(ControlStyle::Group)) {
        --first;
    }
    for (auto at = first; at != m_controls.end(); ++at) {
        if (at != first && at->HasStyle(ControlStyle::Group)) {
            break;
        }
        if (at->GetKind() == EControlKind::RadioButton) {
            group.push_back(at->GetId());
        }
    }
    return group;
}

void CDialogWindow::CheckRadioInGroup(int nId) {
    for (int nMember : GetRadioGroup(nId)) {
        CheckItem(nMember, nMember == nId);
    }
}

void CDialogWindow::SetProgressRange(int nId, int nLower, int nUpper) {
    CControl* pControl = FindItem(nId);
    if (pControl == nullptr) {
        return;
    }
    pControl->m_nProgressLower = nLower;
    pControl->m_nProgressUpper = nUpper;
    // std::clamp needs its upper bound at least its lower one. For an inverted range such as
    // 10..5, the bound becomes 10, so the position is pinned to 10.
    pControl->m_nProgressPos = std::clamp(pControl->m_nProgressPos, nLower, std::max(nLower, nUpper));
    Notify(nId, EControlChange::Progress);
}

// For example, with the range 0..100, a position of 150 is stored as 100 and -5 is stored as 0.
void CDialogWindow::SetProgressPos(int nId, int nPos) {
    CControl* pControl = FindItem(nId);
    if (pControl == nullptr) {
        return;
    }
    // A progress bar keeps its position inside its range.
    pControl->m_nProgressPos =
        std::clamp(nPos, pControl->m_nProgressLower, std::max(pControl->m_nProgressLower, pControl->m_nProgressUpper));
    Notify(nId, EControlChange::Progress);
}

void CDialogWindow::UpdateNow() {
    if (CUiContext* pUi = CUiContext::Current(); pUi != nullptr && m_bCreated) {
        pUi->GetFrontEnd().UpdateNow(*this);
    }
}

bool CDialogWindow::UpdateData(bool bSaveAndValidate) {
    CDataExchange dx(*this, bSaveAndValidate);
    try {
        DoDataExchange(dx);
        return true;
    } catch (const CDataExchangeFailure&) {
        // A failure before any PrepareCtrl leaves the last control at 0, and the focus then stays
        // where it was.
        if (dx.GetLastControl() != 0) {
            SetItemFocus(dx.GetLastControl());
        }
        return false;
    }
}

void CDialogWindow::DoDataExchange(CDataExchange& /*dx*/) {}

bool CDialogWindow::OnInitDialog() {
    // Only loading runs here, so initialisation never fails validation.
    UpdateData(false);
    return true;
}

void CDialogWindow::OnCommand(int /*nId*/) {}

void CDialogWindow::MapCommand(int nId, std::function<void()> handler) {
    m_commandHandlers.Set(nId, std::move(handler));
}

void CDialogWindow::MapChange(int nId, std::function<void()> handler) {
    m_changeHandlers.Set(nId, std::move(handler));
}

void CDialogWindow::SendCommand(int nId) {
    if (const auto* pHandler = m_commandHandlers.Find(nId); pHandler != nullptr) {
        (*pHandler)();
    } else {
        // A mapped handler replaces OnCommand entirely for that id.
        OnCommand(nId);
    }
}

void CDialogWindow::PostCommand(int nId) {
    // Posting instead of sending lets the command run after the current handler has returned.
    GetUi().Post(this, [this, nId] { SendCommand(nId); });
}

void CDialogWindow::MoveWindow(const CRect& rc) {
    m_rcWindow = rc;
    NotifyWindowChanged();
}

void CDialogWindow::UserMoved(const CRect& rc) {
    // No notice is sent because the rectangle came from the front-end, which needs no echo.
    m_rcWindow = rc;
}

bool CDialogWindow::UserFocus(int nId) {
    const CControl* pControl = GetItem(nId);
    // The focus moves without a Focus notice, since the front-end reported the move itself.
    if (!AcceptsInput() || pControl == nullptr || !pControl->TakesInput()) {
        return false;
    }
    m_nFocusId = nId;
    return true;
}

bool CDialogWindow::AcceptsInput() const {
    const CUiContext* pUi = CUiContext::Current();
    // Only the window on top of the modal stack takes input; pages and dialogs under it refuse.
    return m_bCreated && pUi != nullptr && pUi->GetTopModal() == this;
}

bool CDialogWindow::UserClick(int nId) {
    return DeliverInput([this, nId] {
        const CControl* pControl = GetItem(nId);
        // Clicks on edits are refused because an edit takes text through UserType.
        if (!AcceptsInput() || pControl == nullptr || !pControl->TakesInput() ||
            pControl->GetKind() == EControlKind::Edit) {
            return false;
        }
        // The check state changes before the command runs, so the handler already reads the new
        // state.
        if (pControl->GetKind() == EControlKind::CheckBox) {
            CheckItem(nId, !pControl->IsChecked());
        } else if (pControl->GetKind() == EControlKind::RadioButton) {
            CheckRadioInGroup(nId);
        }
        SetItemFocus(nId);
        SendCommand(nId);
        return true;
    });
}

bool CDialogWindow::UserType(int nId, std::string_view text) {
    return DeliverInput([this, nId, text] {
        const CControl* pControl = GetItem(nId);
        if (!AcceptsInput() || pControl == nullptr || !pControl->TakesInput() ||
            pControl->GetKind() != EControlKind::Edit) {
            return false;
        }
        SetItemFocus(nId);
        SetItemText(nId, text);
        return true;
    });
}

bool CDialogWindow::UserClose() {
    // The base refuses a close request; overrides decide what closing means.
    return false;
}
