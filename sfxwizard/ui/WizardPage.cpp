/*
 * Gives a wizard page its default notices. Activation reloads the controls from the fields except
 * the first time, leaving the page saves and validates, and Back, Next and Finish allow the move.
 * Title changes reach the front-end only while the sheet runs, and input or close requests count
 * only when this page is the sheet's active one.
 */
#include "ui/WizardPage.h"

#include <utility>

#include "ui/FrontEnd.h"
#include "ui/UiContext.h"
#include "ui/WizardSheet.h"

CWizardPage::CWizardPage(int nTemplateId) : CDialogWindow(nTemplateId) {}

void CWizardPage::SetPageTitle(std::string strTitle) {
    m_strPageTitle = std::move(strTitle);
    if (CUiContext* pUi = CUiContext::Current(); pUi != nullptr && m_pSheet != nullptr && m_pSheet->IsRunning()) {
        pUi->GetFrontEnd().OnSheetChanged(*m_pSheet, ESheetChange::Caption);
    }
}

void CWizardPage::SetBanner(CBanner banner) {
    m_banner = std::move(banner);
    NotifyWindowChanged();
}

bool CWizardPage::OnSetActive() {
    // The first activation follows OnInitDialog, which has just loaded the
    // controls; every later one reloads them from the fields.
    if (m_bFirstSetActive) {
        m_bFirstSetActive = false;
    } else {
        UpdateData(false);
    }
    return true;
}

bool CWizardPage::OnKillActive() {
    return UpdateData(true);
}

int CWizardPage::OnWizardBack() {
    return 0;
}

int CWizardPage::OnWizardNext() {
    return 0;
}

bool CWizardPage::OnWizardFinish() {
    return true;
}

bool CWizardPage::UserClose() {
    // Only the active page can ask to close; the sheet's own checks of modal state and CanClose
    // decide the rest.
    return m_pSheet != nullptr && m_pSheet->GetActivePage() == this && m_pSheet->UserRequestClose();
}

bool CWizardPage::AcceptsInput() const {
    return IsCreated() && m_pSheet != nullptr && m_pSheet->AcceptsInput() && m_pSheet->GetActivePage() == this;
}
