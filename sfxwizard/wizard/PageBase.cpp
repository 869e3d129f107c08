#include "wizard/PageBase.h"

#include <cstdint>

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "ui/UiContext.h"
#include "ui/WizardSheet.h"
#include "wizard/MainWnd.h"

CPageBase::CPageBase(int nTemplateId) : CWizardPage(nTemplateId) {}

bool CPageBase::CanClose() {
    return true;
}

CMainWnd* CPageBase::GetMainWnd() const {
    return static_cast<CMainWnd*>(GetSheet());
}

CPageDir* CPageBase::GetPageDir() const {
    return GetMainWnd()->GetPageDir();
}

CPageFin* CPageBase::GetPageFin() const {
    return GetMainWnd()->GetPageFin();
}

void CPageBase::ShowItems(std::initializer_list<int> ids, bool bShow) {
    for (const int nId : ids) {
        ShowItem(nId, bShow);
    }
}

void CPageBase::PumpMessages() {
    GetUi().PumpMessages();
}

bool CPageBase::IsFirstPage() const {
    return GetSheet()->GetPageIndex(this) == 0;
}

// The template's banner carriers only hold the texts and the place of the
// banner; the front-end draws the banner itself, so they go.
bool CPageBase::OnInitDialog() {
    CWizardPage::OnInitDialog();
    if (const CControlTemplate* pTitle = GetTemplate().FindControl(IDC_TITLE)) {
        m_rcTitle = CRect{pTitle->m_nX, pTitle->m_nY, pTitle->m_nX + pTitle->m_nWidth,
                          pTitle->m_nY + pTitle->m_nHeight};
    }
    m_strTitle = GetItemText(IDC_TITLE);
    DestroyItem(IDC_TITLE);
    if (HasItem(IDC_SUBTITLE)) {
        m_strSubtitle = GetItemText(IDC_SUBTITLE);
        DestroyItem(IDC_SUBTITLE);
    }
    SetBanner(CBanner{m_strTitle, m_strSubtitle, m_rcTitle});
    return true;
}

// The buttons by position: Finish on the last page, else Next; Back unless
// this is the first page. Posted, so that a page can post its own after
// this and have the last word.
bool CPageBase::OnSetActive() {
    CWizardSheet& sheet = *GetSheet();
    const bool bLast = sheet.GetPageIndex(this) == sheet.GetPageCount() - 1;
    std::uint32_t nButtons = bLast ? WizardButton::Finish : WizardButton::Next;
    if (!IsFirstPage()) {
        nButtons |= WizardButton::Back;
    }
    sheet.PostWizardButtons(nButtons);
    return CWizardPage::OnSetActive();
}

int CPageBase::OnWizardBack() {
    m_bBack = true;
    return CWizardPage::OnWizardBack();
}

int CPageBase::OnWizardNext() {
    m_bBack = false;
    return CWizardPage::OnWizardNext();
}

bool CPageBase::OnWizardFinish() {
    m_bBack = false;
    return CWizardPage::OnWizardFinish();
}
