/*
 * Hosts an ordered list of pages that it does not own and drives a modal wizard run. DoModal
 * resets the run state, shows the sheet, activates page 0 and loops until End sets the ended flag.
 * It then destroys the page windows and drops the messages posted for the sheet. User presses go
 * through DeliverInput, are gated by AcceptsInput and the button state, and move between pages
 * through Go or FinishActivePage, which keep the notice-then-OnKillActive order. Front-end notices
 * are sent only while the sheet runs.
 */
#include "ui/WizardSheet.h"

#include <algorithm>
#include <utility>

#include "ui/FrontEnd.h"
#include "ui/ModalScope.h"
#include "ui/UiContext.h"
#include "ui/WizardPage.h"

CWizardSheet::CWizardSheet(std::string strCaption) : m_strCaption(std::move(strCaption)) {}

// The pages may already be gone (a derived sheet that owns them deletes them
// first), so only the queue is cleaned up here; DoModal has destroyed the
// page windows.
CWizardSheet::~CWizardSheet() {
    if (CUiContext* pUi = CUiContext::Current()) {
        pUi->DiscardPosted(this);
    }
}

void CWizardSheet::AddPage(CWizardPage& page) {
    // A page added twice is listed twice, and GetPageIndex then finds the first entry.
    page.m_pSheet = this;
    m_pages.push_back(&page);
}

CWizardPage* CWizardSheet::GetPage(int nIndex) const {
    // Every bad index, including the -1 of m_nActive or GetPageIndex, becomes nullptr here;
    // callers rely on this to refuse a move.
    if (nIndex < 0 || nIndex >= GetPageCount()) {
        return nullptr;
    }
    return m_pages[static_cast<std::size_t>(nIndex)];
}

int CWizardSheet::GetPageIndex(const CWizardPage* pPage) const {
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

int CWizardSheet::IndexOfTemplate(int nTemplateId) const {
    // When two pages share a template, the first one wins; -1 when none has it.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (GetPage(i)->GetTemplateId() == nTemplateId) {
            return i;
        }
    }
    return -1;
}

void CWizardSheet::NotifyChanged(ESheetChange change) {
    if (CUiContext* pUi = CUiContext::Current(); pUi != nullptr && m_bRunning) {
        pUi->GetFrontEnd().OnSheetChanged(*this, change);
    }
}

bool CWizardSheet::SetActivePage(int nIndex) {
    // Fails when the sheet is not running or the index is out of range; the page that is already
    // active returns true with no notices.
    if (!m_bRunning || GetPage(nIndex) == nullptr) {
        return false;
    }
    if (nIndex == m_nActive) {
        return true;
    }
    // The current page can veto the switch; when no page is active yet, nothing is asked.
    if (CWizardPage* pCurrent = GetActivePage(); pCurrent != nullptr && !pCurrent->OnKillActive()) {
        return false;
    }
    Activate(nIndex);
    return true;
}

bool CWizardSheet::SetActivePage(CWizardPage* pPage) {
    return SetActivePage(GetPageIndex(pPage));
}

// nIndex must be valid. m_nActive is set before Create and OnSetActive, so during its
// initialisation the page already sees itself as the active page.
bool CWizardSheet::Activate(int nIndex) {
    CWizardPage* pPage = GetPage(nIndex);
    m_nActive = nIndex;
    if (!pPage->IsCreated()) {
        // A page whose window was destroyed at the end of an earlier run gets its first-activation
        // behaviour back.
        pPage->m_bFirstSetActive = true;
        pPage->Create();
    }
    const bool bResult = pPage->OnSetActive();
    NotifyChanged(ESheetChange::ActivePage);
    return bResult;
}

void CWizardSheet::SetWizardButtons(std::uint32_t nFlags) {
    m_nButtons = nFlags;
    NotifyChanged(ESheetChange::Buttons);
}

void CWizardSheet::PostWizardButtons(std::uint32_t nFlags) {
    // The message captures this, so it must not run after the sheet is gone; DoModal's end and the
    // destructor discard it by target.
    GetUi().Post(this, [this, nFlags] { SetWizardButtons(nFlags); });
}

void CWizardSheet::EnableCancel(bool bEnable) {
    m_bCancelEnabled = bEnable;
    NotifyChanged(ESheetChange::Buttons);
}

void CWizardSheet::SetWorking(bool bWorking) {
    m_bWorking = bWorking;
    NotifyChanged(ESheetChange::Buttons);
}

bool CWizardSheet::IsButtonShown(EWizardButton button) const {
    // Finish and DisabledFinish both replace Next. For example, Back|DisabledFinish shows Back and
    // a disabled Finish, and no Next.
    const bool bFinishShown = (m_nButtons & (WizardButton::Finish | WizardButton::DisabledFinish)) != 0;
    switch (button) {
    case EWizardButton::Next:
        return !bFinishShown;
    case EWizardButton::Finish:
        return bFinishShown;
    case EWizardButton::Back:
    case EWizardButton::Cancel:
        break;
    }
    return true;
}

bool CWizardSheet::IsButtonEnabled(EWizardButton button) const {
    // While work is under way, every button except Cancel is disabled whatever the flags say.
    if (m_bWorking && button != EWizardButton::Cancel) {
        return false;
    }
    switch (button) {
    case EWizardButton::Back:
        return (m_nButtons & WizardButton::Back) != 0;
    case EWizardButton::Next:
        return (m_nButtons & WizardButton::Next) != 0;
    case EWizardButton::Finish:
        return (m_nButtons & WizardButton::Finish) != 0;
    case EWizardButton::Cancel:
        break;
    }
    // Cancel's state comes only from EnableCancel.
    return m_bCancelEnabled;
}

void CWizardSheet::SetCaption(std::string strCaption) {
    m_strCaption = std::move(strCaption);
    NotifyChanged(ESheetChange::Caption);
}

std::string CWizardSheet::GetWindowTitle() const {
    const CWizardPage* pPage = GetActivePage();
    if (pPage != nullptr && !pPage->GetPageTitle().empty()) {
        return pPage->GetPageTitle();
    }
    return m_strCaption;
}

ESheetResult CWizardSheet::DoModal() {
    CUiContext* pUi = CUiContext::Current();
    // Refused as cancelled when there is no context, no page, or a run is already going.
    if (pUi == nullptr || m_pages.empty() || m_bRunning) {
        return ESheetResult::Cancelled;
    }
    m_bRunning = true;
    m_bEnded = false;
    m_eResult = ESheetResult::Cancelled;
    m_nActive = -1;
    // Button flags, the Cancel state and the working flag are reset on every run, so nothing
    // carries over from an earlier run.
    m_nButtons = WizardButton::Back | WizardButton::Next;
    m_bCancelEnabled = true;
    m_bWorking = false;
    {
        CModalScope modal(*pUi, this);
        pUi->GetFrontEnd().ShowSheet(*this);
        Activate(0);
        // When the input ends first, an overridden OnInputEnded may end the wizard itself; only if
        // it did not is the wizard ended as cancelled.
        if (!pUi->RunModalLoop([this] { return m_bEnded; })) {
            OnInputEnded();
            if (!m_bEnded) {
                End(ESheetResult::Cancelled);
            }
        }
        pUi->GetFrontEnd().HideSheet(*this);
        for (CWizardPage* pPage : m_pages) {
            pPage->Destroy();
        }
        m_nActive = -1;
        // Messages posted during the run would otherwise run after the page windows were gone.
        pUi->DiscardPosted(this);
    }
    m_bRunning = false;
    return m_eResult;
}

void CWizardSheet::End(ESheetResult result) {
    m_eResult = result;
    m_bEnded = true;
}

// Back (nDirection -1) or Next (+1): the page's notice may refuse or pick
// another page, then the page is left only when it validates.
void CWizardSheet::Go(int nDirection) {
    CWizardPage* pPage = GetActivePage();
    // Go is reached only after AcceptsInput, which requires an active page, so pPage is not null.
    const int nAnswer = nDirection < 0 ? pPage->OnWizardBack() : pPage->OnWizardNext();
    if (nAnswer == -1) {
        return;
    }
    // Example: at index 2, Back with answer 0 targets index 1. A template id targets that page's
    // index, or -1 when no page has it; GetPage then refuses the move before OnKillActive is
    // asked.
    const int nTarget = nAnswer == 0 ? m_nActive + nDirection : IndexOfTemplate(nAnswer);
    if (GetPage(nTarget) == nullptr || !pPage->OnKillActive()) {
        return;
    }
    Activate(nTarget);
}

bool CWizardSheet::FinishActivePage() {
    CWizardPage* pPage = GetActivePage();
    // The page's finish notice goes first, then its validation. End only sets the flag, so the
    // modal loop stops after the current handler.
    if (pPage == nullptr || !pPage->OnWizardFinish() || !pPage->OnKillActive()) {
        return false;
    }
    End(ESheetResult::Finished);
    return true;
}

void CWizardSheet::OnInputEnded() {
    if (CWizardPage* pPage = GetActivePage()) {
        pPage->OnCancel();
    }
    End(ESheetResult::Cancelled);
}

bool CWizardSheet::AcceptsInput() const {
    const CUiContext* pUi = CUiContext::Current();
    return m_bRunning && !m_bEnded && GetActivePage() != nullptr && pUi != nullptr && pUi->GetTopModal() == this;
}

bool CWizardSheet::UserPressButton(EWizardButton button) {
    // For Cancel, only the enabled state is checked here; UserRequestClose makes the input and
    // CanClose checks itself.
    if (button == EWizardButton::Cancel) {
        return IsButtonEnabled(button) && UserRequestClose();
    }
    return DeliverInput([this, button] {
        if (!AcceptsInput() || !IsButtonShown(button) || !IsButtonEnabled(button)) {
            return false;
        }
        if (button == EWizardButton::Finish) {
            FinishActivePage();
        } else {
            Go(button == EWizardButton::Back ? -1 : +1);
        }
        return true;
    });
}

bool CWizardSheet::UserRequestClose() {
    return DeliverInput([this] {
        // The request is refused while a modal window sits above the sheet, once the wizard has
        // ended, or when CanClose says no.
        if (!AcceptsInput() || !CanClose()) {
            return false;
        }
        if (CWizardPage* pPage = GetActivePage()) {
            pPage->OnCancel();
        }
        End(ESheetResult::Cancelled);
        return true;
    });
}
