#pragma once

#include <string>

#include "ui/DialogWindow.h"
#include "ui/Rect.h"

class CWizardSheet;

// The banner that a page shows across its top: a bold title and a
// description, drawn by the front-end inside m_rcTitle (dialog units, page
// coordinates). Empty until the page sets it.
struct CBanner {
    std::string m_strTitle;
    std::string m_strSubtitle;
    CRect m_rcTitle;
};

// One page of a wizard sheet. The sheet creates its window on the page's
// first activation and sends it the notices below; a page overrides what it
// needs.
class CWizardPage : public CDialogWindow {
public:
    explicit CWizardPage(int nTemplateId);

    // The sheet the page was added to; nullptr before.
    [[nodiscard]] CWizardSheet* GetSheet() const { return m_pSheet; }

    // The title that the sheet's title bar shows while this page is active;
    // empty: the sheet's caption.
    void SetPageTitle(std::string strTitle);
    [[nodiscard]] const std::string& GetPageTitle() const { return m_strPageTitle; }

    void SetBanner(CBanner banner);
    [[nodiscard]] const CBanner& GetBanner() const { return m_banner; }

    // ---- notices from the sheet ----
    // The page has become the current page. The first activation only
    // follows OnInitDialog; every later one first reloads the controls from
    // the fields (UpdateData(false)). Returns true.
    virtual bool OnSetActive();
    // The page is being left (after OnWizardBack/Next/Finish allowed it):
    // save and validate. False keeps the page.
    virtual bool OnKillActive();
    // Back or Next pressed: 0 moves to the neighbouring page, -1 refuses the
    // move, any other value is the template id of the page to go to.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // Finish pressed: true lets the wizard end.
    virtual bool OnWizardFinish();
    // The wizard is ending as cancelled while this page is active.
    virtual void OnCancel() {}

    bool UserClose() override;
    [[nodiscard]] bool AcceptsInput() const override;
    [[nodiscard]] const CWizardPage* AsWizardPage() const override { return this; }

private:
    friend class CWizardSheet;

    CWizardSheet* m_pSheet = nullptr;
    std::string m_strPageTitle;
    CBanner m_banner;
    bool m_bFirstSetActive = true;
};
