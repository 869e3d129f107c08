#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/FrontEnd.h"

class CLineReader;

// The wizard on a text terminal, or driven by answers piped into it.
//
// Every page is drawn from its template and its live controls: the wizard
// title, the banner, the visible texts, then one question per input control
// (an empty line keeps the value shown in brackets) and finally the action
// prompt, which offers only what the page allows, each by its mnemonic
// letter. Message boxes and the overwrite prompt ask for a button letter.
// The end of the input cancels; Ctrl+C is a close request, delivered from
// the input calls (never from the signal handler).
//
// Input is read line by line from a file descriptor through a buffer of our
// own, so PollInput can look without blocking and an answer is taken only by
// the question it belongs to.
class CConsoleFrontEnd : public CFrontEnd {
public:
    struct COptions {
        // Terminal behaviour (paging, in-place progress, no echo for
        // passwords, beeps). Unset: input and output are terminals.
        std::optional<bool> m_bInteractive;
        // Install a SIGINT handler for the front-end's lifetime (only one
        // front-end in the process may do so at a time).
        bool m_bHandleInterrupt = true;
        // Lines of the licence text per screen when paging.
        int m_nPageLines = 20;
    };

    // Reads answers from nInputFd (not closed) and writes to pOut (not closed).
    CConsoleFrontEnd(int nInputFd, std::FILE* pOut);
    CConsoleFrontEnd(int nInputFd, std::FILE* pOut, COptions options);
    ~CConsoleFrontEnd() override;
    CConsoleFrontEnd(const CConsoleFrontEnd&) = delete;
    CConsoleFrontEnd& operator=(const CConsoleFrontEnd&) = delete;

    [[nodiscard]] bool IsInteractive() const { return m_bInteractive; }
    // Whether the input has ended (every later question is cancelled).
    [[nodiscard]] bool IsInputEnded() const;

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
    struct CProgressLine;

    bool TakeInterrupt();
    bool DeliverInterrupt();
    bool AskWindow(CDialogWindow& window);
    bool AskPage(CWizardPage& page);
    bool AskDialog(CDialogWindow& dialog);
    void DrawWindow(const CDialogWindow& window, const CWizardPage* pPage);
    void DrawReadOnlyText(const std::string& strText);
    bool AskInputs(CDialogWindow& window);
    bool AskEdit(CDialogWindow& window, const CControl& control);
    bool AskCheckBox(CDialogWindow& window, const CControl& control);
    bool AskRadioGroup(CDialogWindow& window, const CControl& first);
    std::string LabelFor(const CDialogWindow& window, const CControl& control) const;
    std::optional<std::string> ReadAnswer(const std::string& strPrompt, bool bSecret = false);
    void DrawProgress(CDialogWindow& window);
    void EndProgressLine();
    void Flush();

    int m_nInputFd;
    std::FILE* m_pOut;
    bool m_bInteractive;
    int m_nPageLines;
    bool m_bHandleInterrupt;
    std::unique_ptr<CLineReader> m_pReader;
    CWizardSheet* m_pSheet = nullptr;
    std::vector<CDialogWindow*> m_openDialogs;
    // What was last drawn, so the page is drawn again only when it changed.
    const CDialogWindow* m_pDrawn = nullptr;
    bool m_bRedraw = true;
    // The run's progress output: the last status and bar drawn.
    std::string m_strLastStatus;
    std::string m_strLastBar;
    bool m_bProgressLineOpen = false;
    bool m_bWaitCursor = false;
};

// The console front-end on standard input and output.
[[nodiscard]] std::unique_ptr<CFrontEnd> CreateConsoleFrontEnd();
