#include "wizard/PageFin.h"

#include "ArchiveProject.h"
#include "ShellOpener.h"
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
    // With nothing here to open files (no xdg-open), an offer the user may
    // decline starts unchecked rather than promising what will fail.
    CheckItem(IDC_FIN_AUTORUN, bForced || GetShellOpener().IsAvailable());
    EnableItem(IDC_FIN_AUTORUN, !bForced);
    ShowItem(IDC_FIN_AUTORUN, !(bForced && theProject.AutoRunHidden != 0));
    if (!theProject.AutoRunTitle.empty()) {
        SetItemText(IDC_FIN_AUTORUN, theProject.AutoRunTitle);
    } else {
        SetItemText(IDC_FIN_AUTORUN, FormatWithInsert(GetItemText(IDC_FIN_AUTORUN), theProject.AutoRunFile));
    }
    return true;
}

// The page is reached only after a successful run, so the directory page
// holds where the files went.
bool CPageFin::OnSetActive() {
    const bool bResult = CPageBase::OnSetActive();
    SetItemText(IDC_FIN_TARGET, GetPageDir()->m_strTargetDir);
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
