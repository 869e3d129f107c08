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

    // The active page decides, except during an extraction: the run page
    // then always does (it asks the run to stop), so the wizard never
    // closes while the engine writes.
    bool CanClose() override;

protected:
    // On the finish page the extraction is complete and the only way out is
    // Finish: the wizard finishes, without the auto-run that the user could
    // have declined. Elsewhere it is cancelled.
    void OnInputEnded() override;

private:
    std::array<std::unique_ptr<CPageBase>, SlotCount> m_pPages;
};
