#include "wizard/PageFin.h"

#include "ArchiveProject.h"
#include "install/AutoRunFile.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/UiContext.h"
#include "ui/WizardSheet.h"
#include "wizard/PageDir.h"

CPageFin::CPageFin() : CPageBase(IDD_PAGE_FIN) {}

bool CPageFin::OnInitDialog() {
    CPageBase::OnInitDialog();
    if (theProject.AutoRun == 0 || theProject.AutoRunFile.empty()) {
        return true;
    }
    const bool bForced = theProject.AutoRunForced != 0;
    CheckItem(IDC_FIN_AUTORUN, true);
    EnableItem(IDC_FIN_AUTORUN, !bForced);
    ShowItem(IDC_FIN_AUTORUN, !(bForced && theProject.AutoRunHidden != 0));
    if (!theProject.AutoRunTitle.empty()) {
        SetItemText(IDC_FIN_AUTORUN, theProject.AutoRunTitle);
    } else {
        SetItemText(IDC_FIN_AUTORUN, FormatWithInsert(GetItemText(IDC_FIN_AUTORUN), theProject.AutoRunFile));
    }
    return true;
}

bool CPageFin::OnSetActive() {
    const bool bResult = CPageBase::OnSetActive();
    GetSheet()->PostWizardButtons(WizardButton::Finish);
    GetSheet()->EnableCancel(false);
    return bResult;
}

bool CPageFin::CanClose() {
    GetUi().Beep();
    return false;
}

// A hidden box counts as well: a forced, hidden auto-run is still checked.
bool CPageFin::OnWizardFinish() {
    if (IsItemChecked(IDC_FIN_AUTORUN)) {
        OpenAutoRun();
    }
    return CPageBase::OnWizardFinish();
}

void CPageFin::DeclineOptionalAutoRun() {
    if (theProject.AutoRunForced == 0) {
        CheckItem(IDC_FIN_AUTORUN, false);
    }
}

void CPageFin::OpenAutoRun() {
    if (OpenAutoRunFile(GetPageDir()->m_strTargetDir, theProject.AutoRunFile)) {
        return;
    }
    GetUi().ShowMessageBox(FormatResourceString(IDS_ERR_AUTORUN, theProject.AutoRunFile), EMessageBoxButtons::Ok,
                           EMessageBoxIcon::Exclamation);
}
