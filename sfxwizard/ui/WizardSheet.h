#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWizardPage;

// Flags of a set-wizard-buttons request. Finish (or DisabledFinish) puts the
// Finish button in the place of Next; a button whose flag is missing is
// disabled.
namespace WizardButton {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Back = 1u << 0;
inline constexpr std::uint32_t Next = 1u << 1;
inline constexpr std::uint32_t Finish = 1u << 2;
inline constexpr std::uint32_t DisabledFinish = 1u << 3;
} // namespace WizardButton

// The buttons along the bottom of a wizard.
enum class EWizardButton { Back, Next, Finish, Cancel };

enum class ESheetResult { Finished, Cancelled };

// What changed on a sheet.
enum class ESheetChange {
    ActivePage, // another page became active (its window exists by then)
    Buttons,    // wizard buttons or the Cancel button's state
    Caption,    // the caption or a page title
};

// The wizard host: pages in order, the current page, the wizard buttons, and
// the modal run. Moves between pages follow one order:
//   the page's OnWizardBack / OnWizardNext / OnWizardFinish (may refuse),
//   then its OnKillActive (save and validate; may refuse),
//   then the new page's window is created on its first activation
//   (OnInitDialog), and its OnSetActive runs.
class CWizardSheet {
public:
    explicit CWizardSheet(std::string strCaption = {});
    virtual ~CWizardSheet();
    CWizardSheet(const CWizardSheet&) = delete;
    CWizardSheet& operator=(const CWizardSheet&) = delete;

    // The sheet does not own its pages; they must outlive it or be removed
    // by its destruction first (the sheet destroys their windows).
    void AddPage(CWizardPage& page);
    [[nodiscard]] int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    [[nodiscard]] CWizardPage* GetPage(int nIndex) const;
    // -1 when the page is not in the sheet.
    [[nodiscard]] int GetPageIndex(const CWizardPage* pPage) const;
    [[nodiscard]] CWizardPage* GetActivePage() const { return GetPage(m_nActive); }
    [[nodiscard]] int GetActiveIndex() const { return m_nActive; } // -1: none

    // Leaves the current page (its OnKillActive may refuse: false) and
    // activates the given one. Only while the sheet runs.
    bool SetActivePage(int nIndex);
    bool SetActivePage(CWizardPage* pPage);

    // The set-wizard-buttons request, sent (now) or posted (after the current
    // handler; posted requests arrive in order, so the last one wins).
    void SetWizardButtons(std::uint32_t nFlags);
    void PostWizardButtons(std::uint32_t nFlags);
    [[nodiscard]] std::uint32_t GetWizardButtons() const { return m_nButtons; }
    // The sheet's Cancel button; stays as set for the rest of the run.
    void EnableCancel(bool bEnable);
    // Long work under way on the active page (an extraction that pumps
    // messages): Back, Next and Finish are disabled whatever their flags
    // say, so that no input, however early it was queued, leaves the page
    // under the work. Cancel and close requests still reach CanClose.
    void SetWorking(bool bWorking);
    [[nodiscard]] bool IsWorking() const { return m_bWorking; }
    [[nodiscard]] bool IsButtonShown(EWizardButton button) const;
    [[nodiscard]] bool IsButtonEnabled(EWizardButton button) const;

    void SetCaption(std::string strCaption);
    [[nodiscard]] const std::string& GetCaption() const { return m_strCaption; }
    // What the title bar shows: the active page's title, else the caption.
    [[nodiscard]] std::string GetWindowTitle() const;

    // Shows the sheet through the front-end, activates the first page and
    // handles input until the wizard is finished or cancelled. Input that
    // ends for good (the front-end has no more) ends it as cancelled. The
    // pages' windows are destroyed before it returns.
    ESheetResult DoModal();
    [[nodiscard]] bool IsRunning() const { return m_bRunning; }

    // May the wizard be cancelled or closed now? Asked by every Cancel and
    // close request; false drops the request.
    virtual bool CanClose() { return true; }

    // ---- user input, delivered by front-ends ----
    // A wizard button: ignored (false) when it is hidden or disabled or the
    // sheet does not take input now. Cancel is a close request.
    bool UserPressButton(EWizardButton button);
    // The close box, Alt+F4, the system menu's Close, Escape, Ctrl+C: asks
    // CanClose, then ends the wizard as cancelled. False when refused.
    bool UserRequestClose();
    // True while the sheet runs and no modal window is open above it.
    [[nodiscard]] bool AcceptsInput() const;

protected:
    // The input ended for good while the sheet waited for it (closed input,
    // a script that ran out): no one will answer again. The default ends
    // the wizard as cancelled, after the active page's OnCancel.
    virtual void OnInputEnded();
    // What Finish does: the active page's OnWizardFinish, then its
    // OnKillActive; the wizard ends as finished unless one refuses (false).
    bool FinishActivePage();

private:
    void Go(int nDirection);
    void End(ESheetResult result);
    bool Activate(int nIndex);
    int IndexOfTemplate(int nTemplateId) const;
    void NotifyChanged(ESheetChange change);

    std::vector<CWizardPage*> m_pages;
    std::string m_strCaption;
    int m_nActive = -1;
    std::uint32_t m_nButtons = WizardButton::Back | WizardButton::Next;
    bool m_bCancelEnabled = true;
    bool m_bWorking = false;
    bool m_bRunning = false;
    bool m_bEnded = false;
    ESheetResult m_eResult = ESheetResult::Cancelled;
};
