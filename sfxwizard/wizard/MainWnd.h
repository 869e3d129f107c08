#pragma once

#include <array>
#include <memory>

#include "ui/WizardSheet.h"

class CPageBase;
class CPageDir;
class CPageFin;

// The wizard sheet: the pages that this archive needs, in the order
// password, licence, target directory, run, finish. It owns them.
class CMainWnd : public CWizardSheet {
public:
    // Slots of m_pPages; a slot is empty when its page is not needed.
    enum EPageSlot { SlotPwd, SlotLic, SlotDir, SlotRun, SlotFin, SlotCount };

    // Builds the pages from theProject: the password page only for a
    // protected archive, the licence page only with a licence text.
    CMainWnd();
    ~CMainWnd() override;
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    [[nodiscard]] CPageBase* GetPageInSlot(EPageSlot slot) const;
    [[nodiscard]] CPageDir* GetPageDir() const;
    [[nodiscard]] CPageFin* GetPageFin() const;

    // The active page decides.
    bool CanClose() override;

private:
    std::array<std::unique_ptr<CPageBase>, SlotCount> m_pPages;
};
