#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/FrontEnd.h"

class CBrokenPipeSignal;
class CInterruptSignal;
class CLineReader;
enum class ELineResult;

// The wizard on a text terminal, or driven by answers piped into it.
//
// Every page is drawn from its template and its live controls: the wizard
// title, the banner, the visible texts, then one question per input control
// (an empty line keeps the value shown in brackets) and finally the action
// prompt, which offers only what the page allows, each by its mnemonic
// letter. Message boxes and the overwrite prompt ask for a button letter.
// The end of the input cancels; Ctrl+C is a close request, delivered from
// the input calls (never from the signal handler). Output that can no longer
// be written (a closed pipe) ends the input too, and stops long work as a
// close request does.
//
// Everything printed is escaped for the terminal (EscapeForTerminal), so no
// text of an archive (names, licence, title) can control the terminal.
// Answers read from a script, not typed at a terminal, never take a default
// that overwrites or deletes (a control styled Destructive) from an empty
// line: a script out of step by one line stops instead.
//
// Input is read line by line from a file descriptor through a buffer of our
// own, so an answer is taken only by the question it belongs to; PollInput
// (called during long work) takes only Ctrl+C and never reads an answer.
class CConsoleFrontEnd : public CFrontEnd {
public:
    struct COptions {
        // Terminal behaviour (paging, in-place progress, no echo for
        // passwords, beeps). Unset: input and output are terminals.
        std::optional<bool> m_bInteractive;
        // Answers are typed by a user (no echo in the transcript, Enter
        // keeps every default). Unset: the input is a terminal.
        std::optional<bool> m_bInputIsTerminal;
        // Install a SIGINT handler for the front-end's lifetime (only one
        // front-end in the process may do so at a time).
        bool m_bHandleInterrupt = true;
        // Lines of a long text per screen when paging.
        std::size_t m_nPageLines = 20;
        // Columns to wrap texts at; 0: the terminal's width, else 80.
        std::size_t m_nWidth = 0;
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
    // Whether writing the output failed (a closed pipe): no one sees the
    // questions any more, so they are answered as at the end of the input.
    [[nodiscard]] bool IsOutputBroken() const;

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
    struct COption;

    [[nodiscard]] CDialogWindow* TopWindow() const;
    bool DeliverInterrupt();
    void DeliverClose();
    void BeginPage(const CWizardPage& page);
    void DrawHeader(const CWizardPage& page);
    void DrawBody(CDialogWindow& window);
    void DrawChangedRows(const CDialogWindow& window);
    bool DrawLongText(const std::string& strText);
    void DrawLive(const CDialogWindow& window);
    void EndLiveLine();
    bool AskQuestion(CDialogWindow& window, std::size_t nIndex);
    bool AskEdit(CDialogWindow& window, std::size_t nIndex);
    bool AskCheckBox(CDialogWindow& window, std::size_t nIndex);
    bool AskRadioGroup(CDialogWindow& window, std::size_t nIndex);
    bool AskAction(CDialogWindow& window);
    [[nodiscard]] static std::vector<std::size_t> CollectQuestions(const CDialogWindow& window);
    std::vector<COption> CollectOptions(CDialogWindow& window, char& cDefault);
    ELineResult AskOption(const std::string& strQuestion, const std::vector<COption>& options, char cDefault,
                          std::size_t& nChosen);
    ELineResult AskChoice(const std::string& strPrompt, const std::string& strHint,
                          const std::function<bool(const std::string&)>& accept);
    ELineResult ReadAnswer(const std::string& strPrompt, std::string& strAnswer, bool bSecret = false);
    bool HandleUnanswered(ELineResult result);
    // An empty answer may choose this control's action as the default.
    [[nodiscard]] bool MayDefaultTo(const CControl& control) const;
    void Print(const std::string& strText);
    void PrintWrapped(const std::string& strText);

    int m_nInputFd;
    std::FILE* m_pOut;
    bool m_bInteractive;
    std::size_t m_nPageLines;
    bool m_bInputIsTerminal;
    std::size_t m_nWidth = 80;
    std::unique_ptr<CInterruptSignal> m_pInterrupt;
    std::unique_ptr<CBrokenPipeSignal> m_pBrokenPipe;
    // The close request for a broken output was delivered.
    bool m_bBrokenOutputClosed = false;
    std::unique_ptr<CLineReader> m_pReader;

    CWizardSheet* m_pSheet = nullptr;
    std::vector<CDialogWindow*> m_openDialogs;
    // The page last reported active, and one whose header was drawn before
    // that report came.
    const CWizardPage* m_pNotifiedActive = nullptr;
    CWizardPage* m_pEarlyHeader = nullptr;

    // The window whose questions are being asked, and the next one to ask.
    // A new round (drawing the body, then every question) starts when the
    // top window changes and after every action.
    const CDialogWindow* m_pPrompted = nullptr;
    std::size_t m_nNextQuestion = 0;
    bool m_bNewRound = true;
    // Controls changed since the body was drawn, shown before the action.
    std::set<int> m_changedIds;
    // An action is being carried out (a focus change then comes from it).
    bool m_bInAction = false;
    // Password fields whose text a page refused; their next answer
    // replaces it.
    std::set<std::pair<const CDialogWindow*, int>> m_refusedSecrets;
    // Long texts already shown while their window is open.
    std::set<std::pair<const CDialogWindow*, int>> m_shownTexts;

    // Progress of long work: the status text and whether a line is open.
    int m_nLiveTextId = 0;
    std::string m_strLastLive;
    std::size_t m_nLiveLength = 0;
    bool m_bLiveLineOpen = false;
    bool m_bLiveDirty = false;
};

// The console front-end on standard input and output.
[[nodiscard]] std::unique_ptr<CFrontEnd> CreateConsoleFrontEnd();
