/*
 * Keeps the licence choice in the two radio buttons alone. Each click sets both checks and reposts
 * the wizard buttons, so Next follows the choice at once. Data exchange checks the choice only
 * when data is saved and the page is left forward.
 */
#include "wizard/PageLic.h"

#include "ArchiveProject.h"
#include "resources/ResourceIds.h"
#include "ui/DataExchange.h"
#include "ui/WizardSheet.h"

CPageLic::CPageLic() : CPageBase(IDD_PAGE_LIC) {
    MapCommand(IDC_LIC_ACCEPT, [this] { OnAccept(); });
    MapCommand(IDC_LIC_DECLINE, [this] { OnDecline(); });
}

bool CPageLic::OnInitDialog() {
    // Decline starts checked, so Next stays off until the user accepts.
    CheckItem(IDC_LIC_DECLINE, true);
    SetItemText(IDC_LIC_TEXT, theProject.LicenseText);
    CPageBase::OnInitDialog();
    return true;
}

bool CPageLic::OnSetActive() {
    const bool bResult = CPageBase::OnSetActive();
    UpdateWizardButtons();
    return bResult;
}

void CPageLic::OnAccept() {
    CheckItem(IDC_LIC_ACCEPT, true);
    CheckItem(IDC_LIC_DECLINE, false);
    UpdateWizardButtons();
}

void CPageLic::OnDecline() {
    CheckItem(IDC_LIC_ACCEPT, false);
    CheckItem(IDC_LIC_DECLINE, true);
    UpdateWizardButtons();
}

// Posted after the position's buttons of OnSetActive, so this one decides.
void CPageLic::UpdateWizardButtons() {
    std::uint32_t nButtons = IsItemChecked(IDC_LIC_ACCEPT) ? WizardButton::Next : WizardButton::None;
    if (!IsFirstPage()) {
        nButtons |= WizardButton::Back;
    }
    GetSheet()->PostWizardButtons(nButtons);
}

void CPageLic::DoDataExchange(CDataExchange& dx) {
    CPageBase::DoDataExchange(dx);
    if (!dx.m_bSaveAndValidate || m_bBack) {
        return;
    }
    dx.PrepareCtrl(IDC_LIC_ACCEPT);
    // Without Accept the exchange fails; this check backs up the buttons, which only disable Next.
    if (!IsItemChecked(IDC_LIC_ACCEPT)) {
        dx.Fail();
    }
}
