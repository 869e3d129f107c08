#include "wizard/PageRun.h"

#include "resources/ResourceIds.h"
#include "ui/UiContext.h"
#include "ui/WizardSheet.h"
#include "wizard/PageDir.h"
#include "wizard/OverwriteDlg.h"
#include "wizard/PageFin.h"

CPageRun::CPageRun() : CPageBase(IDD_PAGE_RUN) {
    MapCommand(IDC_RUN_RESTART, [this] { OnRestart(); });
    MapCommand(IDC_RUN_ABORT, [this] { OnAbort(); });
}

bool CPageRun::OnInitDialog() {
    ModifyItemStyle(IDC_RUN_STATUS, 0, ControlStyle::PathEllipsis);
    CPageBase::OnInitDialog();
    return true;
}

void CPageRun::DoDataExchange(CDataExchange& dx) {
    CPageBase::DoDataExchange(dx);
    DDX_Control(dx, IDC_RUN_PROGRESS, m_progress);
}

// The run starts from a posted Restart command, so that it begins once the
// activation is over, exactly as a click would start it.
bool CPageRun::OnSetActive() {
    const bool bResult = CPageBase::OnSetActive();
    GetSheet()->PostWizardButtons(WizardButton::Back);
    ShowItem(IDC_RUN_RESTART, true);
    ShowItem(IDC_RUN_HINT, false);
    PostCommand(IDC_RUN_RESTART);
    return bResult;
}

// Only the active page runs, and never a run inside a run: a Restart
// command posted by an activation may arrive after the page was left, or
// while a run it started already pumps messages.
void CPageRun::OnRestart() {
    if (m_bInRun || GetSheet()->GetActivePage() != this || !UpdateData(true)) {
        return;
    }
    const CPageDir& pageDir = *GetPageDir();
    m_engine.Run(pageDir.m_strTargetDir, pageDir.m_bOverwrite != 0);
}

void CPageRun::OnAbort() {
    m_engine.RequestAbort();
}

bool CPageRun::CanClose() {
    if (!m_bInRun) {
        return true;
    }
    m_engine.RequestAbort();
    return false;
}

// The sheet keeps Back, Next and Finish disabled for the whole run, so that
// no input that was waiting before the posted buttons arrive can leave the
// page under the engine.
void CPageRun::BeginRun() {
    m_bInRun = true;
    GetUi().BeginWaitCursor();
    GetSheet()->SetWorking(true);
    GetSheet()->PostWizardButtons(WizardButton::None);
    ShowItems({IDC_RUN_RESTART, IDC_RUN_HINT}, false);
}

void CPageRun::PumpMessages() {
    CPageBase::PumpMessages();
}

// The bar takes both numbers as 16-bit values.
void CPageRun::ShowStatus(const std::string& text, std::uint32_t index, std::uint32_t count) {
    SetItemText(IDC_RUN_STATUS, text);
    m_progress.SetRange32(0, static_cast<std::uint16_t>(count));
    m_progress.SetPos(static_cast<std::uint16_t>(index));
    m_progress.RedrawNow();
}

int CPageRun::AskOverwrite(const std::string& text) {
    return COverwriteDlg::Ask(text);
}

int CPageRun::AskRetry(const std::string& text) {
    return GetUi().ShowMessageBox(text, EMessageBoxButtons::AbortRetryIgnore, EMessageBoxIcon::Exclamation);
}

void CPageRun::ShowError(const std::string& text) {
    GetUi().ShowMessageBox(text, EMessageBoxButtons::Ok, EMessageBoxIcon::Stop);
}

void CPageRun::EndRun(bool succeeded) {
    m_bInRun = false;
    GetSheet()->SetWorking(false);
    if (succeeded) {
        GetSheet()->SetActivePage(GetPageFin());
    } else {
        GetSheet()->PostWizardButtons(WizardButton::Back);
        ShowItems({IDC_RUN_RESTART, IDC_RUN_HINT}, true);
        SetItemFocus(IDC_RUN_RESTART);
    }
    GetUi().EndWaitCursor();
}
