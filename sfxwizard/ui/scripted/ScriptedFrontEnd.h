#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/FrontEnd.h"
#include "ui/MessageBox.h"
#include "ui/WizardSheet.h"

// One step of a test script: a user action, an answer to the next modal
// question, or test code to run at that point.
struct CScriptStep {
    enum class EKind {
        Click,  // m_nId on the top window (the open dialog, else the active page)
        Type,   // m_strText into edit m_nId of the top window
        Press,  // wizard button m_eButton
        Close,  // close request on the top window (the dialog, else the sheet)
        Answer, // the next message box answers m_nId
        Folder, // the next folder chooser returns m_folder (nothing = cancelled)
        Call,   // runs m_fn (assertions on live state, changes of the world)
    };

    static CScriptStep Click(int nId);
    static CScriptStep Type(int nId, std::string strText);
    static CScriptStep Press(EWizardButton button);
    static CScriptStep Close();
    static CScriptStep Answer(int nButtonId);
    static CScriptStep Folder(std::optional<std::string> path);
    static CScriptStep Call(std::function<void()> fn);

    [[nodiscard]] std::string Describe() const;

    EKind m_eKind = EKind::Click;
    int m_nId = 0;
    std::string m_strText{};
    EWizardButton m_eButton = EWizardButton::Next;
    std::optional<std::string> m_folder{};
    std::function<void()> m_fn{};
    // Delivered in the same WaitForInput as the step before it.
    bool m_bWithPrevious = false;
};

// A front-end for tests. It plays a script in order: input steps when the
// wizard waits for input, Answer and Folder steps when a message box or the
// folder chooser opens. Steps can also be injected at the N-th message pump
// (for instance a close request during a long run). It records what was
// shown so tests can assert on it.
//
// A script never hangs a test: when the wizard waits and the script is
// exhausted, or the next step does not fit what is open (an Answer while no
// box is open, an input step while a box is open), the mismatch is recorded
// in GetErrors() and the front-end ends the input (the layer cancels the
// modal run) or answers the box with its Escape answer (No for Yes/No,
// Abort for Abort/Retry/Ignore). After the first mismatch the rest of the
// script is dropped.
class CScriptedFrontEnd : public CFrontEnd {
public:
    // ---- the script ----
    CScriptedFrontEnd& Then(CScriptStep step);
    CScriptedFrontEnd& Click(int nId) { return Then(CScriptStep::Click(nId)); }
    CScriptedFrontEnd& Type(int nId, std::string strText) { return Then(CScriptStep::Type(nId, std::move(strText))); }
    CScriptedFrontEnd& Press(EWizardButton button) { return Then(CScriptStep::Press(button)); }
    CScriptedFrontEnd& Close() { return Then(CScriptStep::Close()); }
    CScriptedFrontEnd& Answer(int nButtonId) { return Then(CScriptStep::Answer(nButtonId)); }
    CScriptedFrontEnd& Folder(std::optional<std::string> path) { return Then(CScriptStep::Folder(std::move(path))); }
    CScriptedFrontEnd& Call(std::function<void()> fn) { return Then(CScriptStep::Call(std::move(fn))); }
    // Input steps delivered one after the other in one WaitForInput, as a
    // graphical front-end delivers every event that is waiting (keys pressed
    // faster than the wizard answers).
    CScriptedFrontEnd& Together(std::vector<CScriptStep> steps);
    // Runs an input or Call step during the nPump-th PumpMessages (counted
    // from 1 over the front-end's life), where that pump reads input: after
    // the messages that were posted before it.
    CScriptedFrontEnd& AtPump(int nPump, CScriptStep step);
    // Every step, injected ones included, has been played.
    [[nodiscard]] bool IsScriptDone() const { return m_script.empty() && m_injected.empty(); }

    // ---- what was shown ----
    struct CControlSnapshot {
        int m_nId;
        EControlKind m_eKind;
        std::string m_strText;
        bool m_bVisible;
        bool m_bEnabled;
        bool m_bChecked;
    };
    // The top window as the user saw it each time the script was asked for
    // input (or a pump played an injected step).
    struct CWindowSnapshot {
        int m_nTemplateId = 0;
        bool m_bDialog = false; // a modal dialog, not a page
        std::string m_strTitle; // the sheet's title bar, or the dialog's caption
        std::string m_strBanner; // the page's banner title
        std::vector<CControlSnapshot> m_controls;
        int m_nFocusId = 0;
        std::uint32_t m_nButtons = 0; // wizard buttons (pages only)
        bool m_bCancelEnabled = false;

        [[nodiscard]] const CControlSnapshot* Find(int nId) const;
    };
    struct CMessageBoxRecord {
        CMessageBox m_box;
        int m_nAnswer;
    };
    struct CButtonsRecord {
        int m_nPageTemplateId; // the active page then (0: none)
        std::uint32_t m_nButtons;
        bool m_bCancelEnabled;
    };
    struct CTextRecord {
        int m_nTemplateId;
        int m_nControlId;
        std::string m_strText;
    };
    struct CFolderRecord {
        std::string m_strTitle;
        std::string m_strInitialPath;
    };

    // Template ids of the pages in activation order.
    [[nodiscard]] const std::vector<int>& GetActivatedPages() const { return m_activatedPages; }
    [[nodiscard]] const std::vector<CWindowSnapshot>& GetSnapshots() const { return m_snapshots; }
    [[nodiscard]] const std::vector<CMessageBoxRecord>& GetMessageBoxes() const { return m_messageBoxes; }
    // Modal dialogs as they opened.
    [[nodiscard]] const std::vector<CWindowSnapshot>& GetDialogs() const { return m_dialogsShown; }
    // Every wizard-button state the sheet took, in order.
    [[nodiscard]] const std::vector<CButtonsRecord>& GetButtonStates() const { return m_buttonStates; }
    // Every text a control was given, in order (status lines, fields...).
    [[nodiscard]] const std::vector<CTextRecord>& GetTextChanges() const { return m_textChanges; }
    [[nodiscard]] const std::vector<CFolderRecord>& GetFolderRequests() const { return m_folderRequests; }
    // Input steps that the layer refused (disabled or hidden targets...).
    [[nodiscard]] const std::vector<std::string>& GetIgnoredInputs() const { return m_ignoredInputs; }
    // Script mismatches: a test passes only with none.
    [[nodiscard]] const std::vector<std::string>& GetErrors() const { return m_errors; }
    // Everything above as readable lines, for failure messages.
    [[nodiscard]] const std::vector<std::string>& GetLog() const { return m_log; }
    [[nodiscard]] std::string LogText() const;
    [[nodiscard]] int GetBeeps() const { return m_nBeeps; }
    [[nodiscard]] int GetPumps() const { return m_nPumps; }
    [[nodiscard]] bool IsWaitCursor() const { return m_bWaitCursor; }
    // How often the wait cursor was switched on.
    [[nodiscard]] int GetWaitCursorRuns() const { return m_nWaitCursorRuns; }

    // ---- CFrontEnd ----
    void ShowSheet(CWizardSheet& sheet) override;
    void HideSheet(CWizardSheet& sheet) override;
    void ShowDialog(CDialogWindow& dialog) override;
    void HideDialog(CDialogWindow& dialog) override;
    void OnSheetChanged(CWizardSheet& sheet, ESheetChange change) override;
    void OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) override;
    void OnWindowChanged(CDialogWindow& window) override;
    void UpdateNow(CDialogWindow& window) override;
    bool WaitForInput() override;
    void PollInput() override;
    int ShowMessageBox(const CMessageBox& box) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialPath) override;
    void Beep() override;
    void SetWaitCursor(bool bWait) override;

private:
    bool Perform(const CScriptStep& step);
    CDialogWindow* TopWindow() const;
    CWindowSnapshot Snapshot(const CDialogWindow& window) const;
    void Error(std::string strText);
    void Log(std::string strText);

    std::deque<CScriptStep> m_script;
    std::multimap<int, CScriptStep> m_injected;
    CWizardSheet* m_pSheet = nullptr;
    std::vector<CDialogWindow*> m_openDialogs;

    std::vector<int> m_activatedPages;
    std::vector<CWindowSnapshot> m_snapshots;
    std::vector<CMessageBoxRecord> m_messageBoxes;
    std::vector<CWindowSnapshot> m_dialogsShown;
    std::vector<CButtonsRecord> m_buttonStates;
    std::vector<CTextRecord> m_textChanges;
    std::vector<CFolderRecord> m_folderRequests;
    std::vector<std::string> m_ignoredInputs;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_log;
    int m_nBeeps = 0;
    int m_nPumps = 0;
    bool m_bWaitCursor = false;
    bool m_bAborted = false;
    int m_nWaitCursorRuns = 0;
};
