/*
 * Builds and owns the wizard's pages in fixed slots and answers the sheet's close and end-of-input
 * questions. The constructor fills the password and licence slots only when the archive needs
 * them, always fills the other three, and then adds the filled pages to the sheet in slot order.
 * CanClose and OnInputEnded rely on the run and finish pages, which always exist, before deferring
 * to the active page or to the sheet.
 */
#include "wizard/MainWnd.h"

#include "ArchiveProject.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "wizard/PageDir.h"
#include "wizard/PageFin.h"
#include "wizard/PageLic.h"
#include "wizard/PagePwd.h"
#include "wizard/PageRun.h"

CMainWnd::CMainWnd() : CWizardSheet(std::string(GetResourceString(IDS_SHEET_CAPTION))) {
    if (theProject.PasswordProtected != 0) {
        m_pPages[SlotPwd] = std::make_unique<CPagePwd>();
    }
    if (!theProject.LicenseText.empty()) {
        m_pPages[SlotLic] = std::make_unique<CPageLic>();
    }
    m_pPages[SlotDir] = std::make_unique<CPageDir>();
    m_pPages[SlotRun] = std::make_unique<CPageRun>();
    m_pPages[SlotFin] = std::make_unique<CPageFin>();
    // Slot order becomes page order: without a password or a licence, the directory page is at
    // index 0 and shows no Back.
    for (const std::unique_ptr<CPageBase>& pPage : m_pPages) {
        if (pPage) {
            pPage->SetPageTitle(theProject.WndTitle);
            AddPage(*pPage);
        }
    }
}

CMainWnd::~CMainWnd() = default;

CPageBase* CMainWnd::GetPageInSlot(EPageSlot slot) const {
    return m_pPages[slot].get();
}

CPageDir* CMainWnd::GetPageDir() const {
    return static_cast<CPageDir*>(m_pPages[SlotDir].get());
}

CPageFin* CMainWnd::GetPageFin() const {
    return static_cast<CPageFin*>(m_pPages[SlotFin].get());
}

bool CMainWnd::CanClose() {
    auto* pPageRun = static_cast<CPageRun*>(m_pPages[SlotRun].get());
    if (pPageRun->IsRunInProgress()) {
        return pPageRun->CanClose();
    }
    const CWizardPage* pActive = GetActivePage();
    for (const auto& pPage : m_pPages) {
        if (pPage != nullptr && pPage.get() == pActive) {
            return pPage->CanClose();
        }
    }
    return true;
}

void CMainWnd::OnInputEnded() {
    CPageFin* pPageFin = GetPageFin();
    if (GetActivePage() == pPageFin) {
        pPageFin->DeclineOptionalAutoRun();
        // When the finish fails, the end of input falls through to the sheet's own handling.
        if (FinishActivePage()) {
            return;
        }
    }
    CWizardSheet::OnInputEnded();
}
