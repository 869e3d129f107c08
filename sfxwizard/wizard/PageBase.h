#pragma once

#include <initializer_list>
#include <string>

#include "ui/Rect.h"
#include "ui/WizardPage.h"

class CMainWnd;
class CPageDir;
class CPageFin;

// The base of the wizard's pages: it turns the template's banner carriers
// (controls 1000 and 1001) into the banner, sets the wizard buttons from the
// page's position, remembers whether the page is being left with Back, lets
// a page refuse Cancel, and pumps messages for long work.
class CPageBase : public CWizardPage {
public:
    explicit CPageBase(int nTemplateId);

    // May the wizard be cancelled or closed now?
    virtual bool CanClose();

    // The sheet's target directory and finish pages.
    [[nodiscard]] CPageDir* GetPageDir() const;
    [[nodiscard]] CPageFin* GetPageFin() const;

    void ShowItems(std::initializer_list<int> ids, bool bShow);

    // Handles whatever is waiting (input, posted messages) and returns.
    void PumpMessages();

    bool OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    bool OnWizardFinish() override;

protected:
    // Sets up the banner; pages that override it call it.
    bool OnInitDialog() override;

    [[nodiscard]] bool IsFirstPage() const;
    [[nodiscard]] CMainWnd* GetMainWnd() const;

    std::string m_strTitle;
    std::string m_strSubtitle;
    CRect m_rcTitle;
    bool m_bBack = false;
};
