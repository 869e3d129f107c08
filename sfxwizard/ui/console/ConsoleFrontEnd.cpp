/*
 * Runs the wizard and its dialogs as a line-by-line question session on a terminal or a pipe. Each
 * WaitForInput call does one step: it delivers a pending Ctrl+C, draws the top window's body when
 * a new window or round starts, then asks the next unanswered question (edit, check box or radio
 * group). When no question is left, it asks for an action from the window's push buttons and the
 * sheet's buttons. Answers go back as UserType and UserClick calls on the window, so page code
 * sees console answers as ordinary typing and clicks. Progress is drawn as a live line between
 * questions.
 */
#include "ui/console/ConsoleFrontEnd.h"

#include <algorithm>
#include <functional>
#include <span>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "ui/UiContext.h"
#include "ui/WizardPage.h"
#include "ui/console/BrokenPipeSignal.h"
#include "ui/console/ConsoleText.h"
#include "ui/console/InterruptSignal.h"
#include "ui/console/LineReader.h"

// One answer that the action prompt accepts: its letter, its words and the call that delivers it.
// Message boxes leave the call empty and use only the chosen index.
struct CConsoleFrontEnd::COption {
    char m_cLetter;
    std::string m_strText;
    std::function<void()> m_act;
    // Listed in the prompt; a choice's number at the action prompt is not.
    bool m_bListed = true;
};

namespace {

// Used when no width is given and the output is not interactive, or when the terminal reports
// fewer than 20 columns.
constexpr std::size_t kDefaultWidth = 80;
constexpr std::size_t kBarWidth = 30;
// The wizard's own buttons keep these letters, and 'r' asks a page's
// questions again; page buttons take others.
constexpr std::string_view kWizardLetters = "bnfc";
constexpr std::string_view kWizardLettersWithQuestions = "bnfcr";
constexpr char kAskAgainLetter = 'r';

// What the user sees of a window, in template order: rows of short texts
// (controls on the same template row share a line) and long texts.
struct CDisplayItem {
    bool m_bLongText = false;
    int m_nY = 0;
    std::vector<int> m_ids;
    std::string m_strText;
};

// Everything that takes input except push buttons is asked as a question; push buttons become
// options at the action prompt instead.
bool IsQuestion(const CControl& control) {
    return control.TakesInput() && control.GetKind() != EControlKind::PushButton;
}

// Trims spaces and tabs at both ends, so "  Path: \t" becomes "Path:".
std::string TrimBlanks(std::string text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.back())) {
        text.pop_back();
    }
    const auto itFirst = std::find_if_not(text.begin(), text.end(), isBlank);
    return {itFirst, text.end()};
}

// A static text like "Target &Directory:" right before an edit names it.
bool IsLabel(std::span<const CControl> controls, std::size_t nIndex) {
    // A static text counts as a label only when it directly precedes an edit and ends in a colon
    // once mnemonics and blanks are stripped; otherwise it is shown as ordinary text.
    if (nIndex + 1 >= controls.size() || controls[nIndex].GetKind() != EControlKind::Static ||
        controls[nIndex + 1].GetKind() != EControlKind::Edit) {
        return false;
    }
    const std::string strText = TrimBlanks(StripMnemonic(controls[nIndex].GetText()));
    return !strText.empty() && strText.back() == ':';
}

// The label of the edit at nIndex, with its colon ("Disk Space Required:").
std::string LabelOf(std::span<const CControl> controls, std::size_t nIndex) {
    // A hidden label is not used, so its edit is shown with its bare text.
    if (nIndex == 0 || !IsLabel(controls, nIndex - 1) || !controls[nIndex - 1].IsVisible()) {
        return {};
    }
    return TrimBlanks(StripMnemonic(controls[nIndex - 1].GetText()));
}

// The short text of a visible control that is shown, not asked; empty when
// it shows nothing of its own.
std::string DisplayText(std::span<const CControl> controls, std::size_t nIndex) {
    const CControl& control = controls[nIndex];
    switch (control.GetKind()) {
    case EControlKind::Static:
        // A label is not printed by itself, because its edit prints it in front of its text.
        return IsLabel(controls, nIndex) ? std::string() : StripMnemonic(control.GetText());
    case EControlKind::GroupBox:
        return StripMnemonic(control.GetText());
    case EControlKind::Edit: {
        const std::string strLabel = LabelOf(controls, nIndex);
        // With a label, the line reads "label text", for example "Disk Space Required: 12 MB".
        return strLabel.empty() ? control.GetText() : strLabel + " " + control.GetText();
    }
    case EControlKind::CheckBox:
        return (control.IsChecked() ? "[x] " : "[ ] ") + StripMnemonic(control.GetText());
    case EControlKind::RadioButton:
        return (control.IsChecked() ? "(*) " : "( ) ") + StripMnemonic(control.GetText());
    case EControlKind::ProgressBar:
        return FormatProgressBar(control.GetProgressLower(), control.GetProgressUpper(), control.GetProgressPos(),
                                 kBarWidth);
    case EControlKind::PushButton:
    case EControlKind::Icon:
        break;
    }
    return {};
}

// Hidden controls and questions are skipped. A multi-line edit becomes its own long item. Other
// texts join the previous shown item when both have the same template y, two spaces apart, so a
// label and a value at y 40 print as one line.
std::vector<CDisplayItem> CollectDisplay(const CDialogWindow& window) {
    const std::span<const CControl> controls = window.GetControls();
    std::vector<CDisplayItem> items;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControl& control = controls[i];
        if (!control.IsVisible() || IsQuestion(control)) {
            continue;
        }
        const int nY = control.GetTemplate().m_nY;
        if (control.GetKind() == EControlKind::Edit && control.HasStyle(ControlStyle::MultiLine)) {
            items.push_back(CDisplayItem{true, nY, {control.GetId()}, control.GetText()});
            continue;
        }
        std::string strText = DisplayText(controls, i);
        if (strText.empty()) {
            continue;
        }
        if (!items.empty() && !items.back().m_bLongText && items.back().m_nY == nY) {
            items.back().m_ids.push_back(control.GetId());
            items.back().m_strText += "  " + strText;
        } else {
            items.push_back(CDisplayItem{false, nY, {control.GetId()}, std::move(strText)});
        }
    }
    return items;
}

// Letters and words match ("n", "next", "Yes to All" as "yestoall").
std::string AnswerWord(std::string_view text) {
    std::string strWord;
    // Only the letters a to z are kept after NormaliseAnswer, so spaces, digits and punctuation
    // never take part in a word match.
    for (const char c : NormaliseAnswer(StripMnemonic(text))) {
        if (c >= 'a' && c <= 'z') {
            strWord += c;
        }
    }
    return strWord;
}

const char* IconWord(EMessageBoxIcon icon) {
    // Only Stop and Exclamation get a prefix; the other icons leave the text as it is.
    switch (icon) {
    case EMessageBoxIcon::Stop:
        return "Error: ";
    case EMessageBoxIcon::Exclamation:
        return "Warning: ";
    case EMessageBoxIcon::None:
    case EMessageBoxIcon::Question:
    case EMessageBoxIcon::Information:
        break;
    }
    return "";
}

// Turns the terminal's echo off for a password and back on afterwards.
class CEchoOff {
public:
    explicit CEchoOff(int nFd) : m_nFd(nFd) {
        // When the attributes cannot be read or set (for example, the input is not a terminal),
        // nothing changes and the destructor restores nothing.
        m_bChanged = tcgetattr(m_nFd, &m_saved) == 0;
        if (m_bChanged) {
            termios silent = m_saved;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_bChanged = tcsetattr(m_nFd, TCSANOW, &silent) == 0;
        }
    }
    ~CEchoOff() {
        if (m_bChanged) {
            tcsetattr(m_nFd, TCSANOW, &m_saved);
        }
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    int m_nFd;
    termios m_saved{};
    bool m_bChanged = false;
};

std::size_t TerminalWidth(std::FILE* pOut) {
    winsize size{};
    // A terminal narrower than 20 columns is treated as unknown and gets the default width.
    if (ioctl(fileno(pOut), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

void WipeString(std::string& text) {
    // The characters are zero-filled before the string is cleared.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

CConsoleFrontEnd::CConsoleFrontEnd(int nInputFd, std::FILE* pOut) : CConsoleFrontEnd(nInputFd, pOut, COptions{}) {}

// Options left unset are taken from the descriptors: interactive needs both input and output on a
// terminal. The page length is at least 1, so the pager's modulo never divides by zero.
CConsoleFrontEnd::CConsoleFrontEnd(int nInputFd, std::FILE* pOut, COptions options)
    : m_nInputFd(nInputFd),
      m_pOut(pOut),
      m_bInteractive(options.m_bInteractive.value_or(isatty(nInputFd) != 0 && isatty(fileno(pOut)) != 0)),
      m_nPageLines(std::max<std::size_t>(options.m_nPageLines, 1)),
      m_bInputIsTerminal(options.m_bInputIsTerminal.value_or(isatty(nInputFd) != 0)),
      m_pBrokenPipe(std::make_unique<CBrokenPipeSignal>()),
      m_pReader(std::make_unique<CLineReader>(nInputFd)) {
    // An explicit width wins. Otherwise the terminal's width is used only when interactive, and a
    // pipe keeps the member's default.
    if (options.m_nWidth != 0) {
        m_nWidth = options.m_nWidth;
    } else if (m_bInteractive) {
        m_nWidth = TerminalWidth(pOut);
    }
    if (options.m_bHandleInterrupt) {
        m_pInterrupt = std::make_unique<CInterruptSignal>();
    }
}

CConsoleFrontEnd::~CConsoleFrontEnd() {
    // Ends an open progress line, so that later output starts on a line of its own.
    EndLiveLine();
    std::fflush(m_pOut);
}

bool CConsoleFrontEnd::IsInputEnded() const {
    return m_pReader->IsEnded();
}

bool CConsoleFrontEnd::IsOutputBroken() const {
    return std::ferror(m_pOut) != 0;
}

bool CConsoleFrontEnd::MayDefaultTo(const CControl& control) const {
    // A control with the Destructive style is never chosen by an empty line when the answers come
    // from a pipe or file.
    return m_bInputIsTerminal || !control.HasStyle(ControlStyle::Destructive);
}

// ---- what is open ----

void CConsoleFrontEnd::ShowSheet(CWizardSheet& sheet) {
    m_pSheet = &sheet;
    m_pPrompted = nullptr;
}

void CConsoleFrontEnd::HideSheet(CWizardSheet& sheet) {
    // Everything remembered for the run (shown long texts, refused passwords, header state) is
    // dropped, so a later run starts afresh.
    if (m_pSheet == &sheet) {
        m_pSheet = nullptr;
    }
    m_pPrompted = nullptr;
    m_pNotifiedActive = nullptr;
    m_pEarlyHeader = nullptr;
    m_shownTexts.clear();
    m_refusedSecrets.clear();
    EndLiveLine();
    std::fflush(m_pOut);
}

void CConsoleFrontEnd::ShowDialog(CDialogWindow& dialog) {
    m_openDialogs.push_back(&dialog);
    // A dialog that opens again shows its long texts again.
    std::erase_if(m_shownTexts, [&dialog](const auto& shown) { return shown.first == &dialog; });
    Print("\n-- " + EscapeForTerminal(dialog.GetTemplate().m_strCaption) + " --\n");
}

void CConsoleFrontEnd::HideDialog(CDialogWindow& dialog) {
    std::erase(m_openDialogs, &dialog);
    std::erase_if(m_shownTexts, [&dialog](const auto& shown) { return shown.first == &dialog; });
    std::erase_if(m_refusedSecrets, [&dialog](const auto& refused) { return refused.first == &dialog; });
    if (m_pPrompted == &dialog) {
        m_pPrompted = nullptr;
    }
}

CDialogWindow* CConsoleFrontEnd::TopWindow() const {
    // The dialog opened last is on top; with no dialog, the sheet's active page; nullptr when
    // nothing is open.
    if (!m_openDialogs.empty()) {
        return m_openDialogs.back();
    }
    return m_pSheet != nullptr ? m_pSheet->GetActivePage() : nullptr;
}

// ---- what changed ----

void CConsoleFrontEnd::OnSheetChanged(CWizardSheet& sheet, ESheetChange change) {
    // Only a page change draws anything here; buttons and caption are read when the prompt is
    // built.
    if (change != ESheetChange::ActivePage || sheet.GetActivePage() == nullptr) {
        return;
    }
    const CWizardPage& page = *sheet.GetActivePage();
    // When DrawLive already drew this page's header during its activation, it is not drawn a
    // second time.
    if (m_pEarlyHeader != &page) {
        BeginPage(page);
    }
    m_pEarlyHeader = nullptr;
    m_pNotifiedActive = &page;
}

// A page is shown from its title down, once per activation: when the sheet
// reports it active, or before that when it shows progress while activating.
void CConsoleFrontEnd::BeginPage(const CWizardPage& page) {
    // The page's long texts will be shown again, and clearing m_pPrompted makes WaitForInput draw
    // the body and restart the questions.
    std::erase_if(m_shownTexts, [&page](const auto& shown) { return shown.first == &page; });
    m_pPrompted = nullptr;
    m_strLastLive.clear();
    DrawHeader(page);
}

void CConsoleFrontEnd::OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) {
    if (change == EControlChange::Focus) {
        // A page that refuses its answers puts the focus on the field at
        // fault with its text selected: a hidden password is then typed
        // anew, not kept by an empty line.
        const CControl* pControl = window.GetItem(nControlId);
        // Only focus set while an action runs counts, such as a page's validation on Next marking
        // the field at fault.
        if (m_bInAction && pControl != nullptr && pControl->GetKind() == EControlKind::Edit &&
            pControl->HasStyle(ControlStyle::Password)) {
            m_refusedSecrets.insert({&window, nControlId});
        }
        return;
    }
    // Changes to the window being asked are kept, so the action prompt reprints only those rows.
    if (&window == m_pPrompted) {
        m_changedIds.insert(nControlId);
    }
    if (change == EControlChange::Text) {
        const CControl* pControl = window.GetItem(nControlId);
        if (pControl != nullptr && pControl->GetKind() == EControlKind::Static) {
            // The last static text whose text changed becomes the status shown on the progress
            // line.
            m_nLiveTextId = nControlId;
        }
    }
    if (change == EControlChange::Text || change == EControlChange::Progress) {
        // Text and progress changes mark the live line for redrawing at the next UpdateNow or
        // PollInput.
        m_bLiveDirty = true;
    }
}

void CConsoleFrontEnd::OnWindowChanged(CDialogWindow&) {
    // The banner and the caption are read when a page is drawn.
}

void CConsoleFrontEnd::UpdateNow(CDialogWindow& window) {
    DrawLive(window);
}

// ---- drawing ----

// Escaping is idempotent, so texts escaped before (to measure or wrap
// them) pass unchanged.
void CConsoleFrontEnd::Print(const std::string& strText) {
    // An open progress line is ended first, so the text never writes over it.
    EndLiveLine();
    std::fputs(EscapeForTerminal(strText, true).c_str(), m_pOut);
}

void CConsoleFrontEnd::PrintWrapped(const std::string& strText) {
    // Wraps one column short of the width, for example at 79 on an 80-column terminal.
    for (const std::string& strLine : WrapText(EscapeForTerminal(strText, true), m_nWidth - 1)) {
        Print(strLine + "\n");
    }
}

void CConsoleFrontEnd::DrawHeader(const CWizardPage& page) {
    Print("\n");
    // The window title is the active page's title, or the sheet's caption when the page has none.
    if (const std::string strTitle = m_pSheet != nullptr ? m_pSheet->GetWindowTitle() : std::string();
        !strTitle.empty()) {
        Print("== " + EscapeForTerminal(strTitle) + " ==\n");
    }
    const CBanner& banner = page.GetBanner();
    if (!banner.m_strTitle.empty()) {
        PrintWrapped(banner.m_strTitle);
    }
    if (!banner.m_strSubtitle.empty()) {
        PrintWrapped(banner.m_strSubtitle);
    }
    std::fflush(m_pOut);
}

void CConsoleFrontEnd::DrawBody(CDialogWindow& window) {
    for (const CDisplayItem& item : CollectDisplay(window)) {
        if (!item.m_bLongText) {
            PrintWrapped(item.m_strText);
            continue;
        }
        // A long text (the licence) is shown once while its window is open.
        if (m_shownTexts.insert({&window, item.m_ids.front()}).second && !DrawLongText(item.m_strText)) {
            break;
        }
    }
    m_changedIds.clear();
}

// Pages through the text on a terminal; false when the paging was ended by
// the end of the input or by Ctrl+C (left pending for the next question).
bool CConsoleFrontEnd::DrawLongText(const std::string& strText) {
    const std::vector<std::string> lines = WrapText(EscapeForTerminal(strText, true), m_nWidth - 1);
    // Pages only when interactive and the text is longer than one page. For example, with 20-line
    // pages, a 45-line text pauses before its 21st and 41st lines.
    const bool bPaged = m_bInteractive && lines.size() > m_nPageLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (bPaged && i > 0 && i % m_nPageLines == 0) {
            std::string strAnswer;
            const ELineResult result = ReadAnswer("-- more: Enter for the next page, q to skip to the end -- ", strAnswer);
            if (result != ELineResult::Line) {
                return false;
            }
            if (NormaliseAnswer(strAnswer) == "q") {
                // q drops the rest of the text but still returns true, so the body goes on being
                // drawn.
                break;
            }
        }
        Print(lines[i] + "\n");
    }
    return true;
}

void CConsoleFrontEnd::DrawChangedRows(const CDialogWindow& window) {
    for (const CDisplayItem& item : CollectDisplay(window)) {
        const bool bChanged = std::any_of(item.m_ids.begin(), item.m_ids.end(),
                                          [this](int nId) { return m_changedIds.contains(nId); });
        // Long texts are never reprinted here.
        if (bChanged && !item.m_bLongText) {
            PrintWrapped(item.m_strText);
        }
    }
    m_changedIds.clear();
}

// Long work reports its progress: drawn in place on a terminal, otherwise
// one line for every new status text.
void CConsoleFrontEnd::DrawLive(const CDialogWindow& window) {
    // Redraws only after a text or progress change since the last draw.
    if (!m_bLiveDirty) {
        return;
    }
    m_bLiveDirty = false;
    const std::span<const CControl> controls = window.GetControls();
    const auto itBar = std::find_if(controls.begin(), controls.end(), [](const CControl& control) {
        return control.GetKind() == EControlKind::ProgressBar && control.IsVisible();
    });
    // A window with no visible progress bar shows no live line; the change flag is already
    // cleared.
    if (itBar == controls.end()) {
        return;
    }
    // A page that reports progress while it is still being activated gets its header here, before
    // the sheet's ActivePage notice; m_pEarlyHeader then stops OnSheetChanged from drawing it
    // again.
    if (m_pSheet != nullptr && m_pSheet->GetActivePage() == &window && m_pNotifiedActive != &window &&
        m_pEarlyHeader != &window) {
        m_pEarlyHeader = m_pSheet->GetActivePage();
        BeginPage(*m_pEarlyHeader);
    }
    std::string strStatus;
    // The status comes from the last changed static text; it is empty when that control is missing
    // or hidden.
    if (const CControl* pStatus = window.GetItem(m_nLiveTextId); pStatus != nullptr && pStatus->IsVisible()) {
        strStatus = pStatus->GetText();
    }
    const std::string strBar =
        FormatProgressBar(itBar->GetProgressLower(), itBar->GetProgressUpper(), itBar->GetProgressPos(), kBarWidth);
    // Without a terminal, one line is printed for each new status text, and changes of progress
    // alone print nothing.
    if (!m_bInteractive) {
        if (strStatus != m_strLastLive) {
            m_strLastLive = strStatus;
            Print(strBar + "  " + EscapeForTerminal(strStatus) + "\n");
            std::fflush(m_pOut);
        }
        return;
    }
    // The room for the status is the width less the bar and three columns. For example, at width
    // 80 a 32-character bar leaves 45; a bar that fills the width leaves 0.
    const std::size_t nRoom = m_nWidth > strBar.size() + 3 ? m_nWidth - strBar.size() - 3 : 0;
    std::string strLine = strBar + "  " + ShortenInMiddle(strStatus, nRoom);
    const std::size_t nLength = strLine.size();
    // Pads with spaces to the previous line's unpadded length, so a shorter line covers the old
    // one; 60 characters after 70 gets 10 spaces.
    if (nLength < m_nLiveLength) {
        strLine.append(m_nLiveLength - nLength, ' ');
    }
    // The carriage return starts the line over without a newline; the line stays open until
    // EndLiveLine.
    std::fputs(("\r" + strLine).c_str(), m_pOut);
    std::fflush(m_pOut);
    m_nLiveLength = nLength;
    m_bLiveLineOpen = true;
}

void CConsoleFrontEnd::EndLiveLine() {
    if (m_bLiveLineOpen) {
        std::fputc('\n', m_pOut);
        m_bLiveLineOpen = false;
        m_nLiveLength = 0;
    }
}

// ---- input ----

ELineResult CConsoleFrontEnd::ReadAnswer(const std::string& strPrompt, std::string& strAnswer, bool bSecret) {
    Print(strPrompt);
    std::fflush(m_pOut);
    ELineResult result = ELineResult::Ended;
    // With broken output, nothing is read and the result is Ended.
    if (IsOutputBroken()) {
        return result;
    }
    // Echo is turned off only when the input is a terminal; the terminal's state comes back when
    // echoOff goes out of scope.
    if (bSecret && m_bInputIsTerminal) {
        const CEchoOff echoOff(m_nInputFd);
        result = m_pReader->ReadLine(strAnswer);
        if (result == ELineResult::Line) {
            // The user's Enter was not echoed either.
            Print("\n");
        }
    } else {
        result = m_pReader->ReadLine(strAnswer);
        // Piped answers are not echoed by a terminal; show them in the
        // transcript (never a secret).
        if (result == ELineResult::Line && !m_bInputIsTerminal) {
            Print((bSecret ? std::string() : strAnswer) + "\n");
        }
    }
    // An answer that never came (end of input, Ctrl+C) still ends the prompt's line.
    if (result != ELineResult::Line) {
        Print("\n");
    }
    std::fflush(m_pOut);
    return result;
}

bool CConsoleFrontEnd::DeliverInterrupt() {
    // A close is delivered only when an interrupt was taken; true tells the caller that this step
    // is done.
    if (!CInterruptSignal::Take()) {
        return false;
    }
    DeliverClose();
    return true;
}

// Ctrl+C asks the top window to close: a dialog cancels, the wizard asks its
// page (which may refuse, abort a run, or beep).
void CConsoleFrontEnd::DeliverClose() {
    // An open dialog is innermost, so it gets the close before the sheet does.
    if (!m_openDialogs.empty()) {
        m_openDialogs.back()->UserClose();
    } else if (m_pSheet != nullptr) {
        m_pSheet->UserRequestClose();
    }
}

// A question got no line: Ctrl+C is delivered as a close request (the same
// question comes again when it is refused); the end of input ends the run.
bool CConsoleFrontEnd::HandleUnanswered(ELineResult result) {
    // After an interrupt, true keeps RunModalLoop going. Any other missing answer, such as the end
    // of input, returns false and ends the loop.
    if (result == ELineResult::Interrupted) {
        CInterruptSignal::Take();
        DeliverClose();
        return true;
    }
    return false;
}

// Does one step per call. Each true return lets RunModalLoop check its done condition and run
// posted messages before the next question.
bool CConsoleFrontEnd::WaitForInput() {
    if (DeliverInterrupt()) {
        return true;
    }
    // Ended input or broken output ends the modal loop.
    if (m_pReader->IsEnded() || IsOutputBroken()) {
        return false;
    }
    CDialogWindow* pTop = TopWindow();
    // With nothing open, a line is still read and thrown away, so the call still waits for input.
    if (pTop == nullptr) {
        std::string strIgnored;
        const ELineResult result = m_pReader->ReadLine(strIgnored);
        return result == ELineResult::Line || HandleUnanswered(result);
    }
    // The body is drawn and the questions restart when the top window changes or after an action;
    // the re-answer option restarts the questions without a redraw.
    if (pTop != m_pPrompted || m_bNewRound) {
        m_pPrompted = pTop;
        m_nNextQuestion = 0;
        m_bNewRound = false;
        DrawBody(*pTop);
        if (DeliverInterrupt()) {
            return true;
        }
    }
    // The questions are collected again on each call, because answers can show, hide or enable
    // controls. For example, with questions at 3, 5 and 8 and m_nNextQuestion 4, control 5 is
    // asked.
    for (const std::size_t nIndex : CollectQuestions(*pTop)) {
        if (nIndex >= m_nNextQuestion) {
            return AskQuestion(*pTop, nIndex);
        }
    }
    return AskAction(*pTop);
}

bool CConsoleFrontEnd::AskQuestion(CDialogWindow& window, std::size_t nIndex) {
    const CControl& control = window.GetControls()[nIndex];
    switch (control.GetKind()) {
    case EControlKind::Edit:
        return AskEdit(window, nIndex);
    case EControlKind::CheckBox:
        return AskCheckBox(window, nIndex);
    case EControlKind::RadioButton:
        return AskRadioGroup(window, nIndex);
    default:
        // Other kinds are passed over by moving past them.
        m_nNextQuestion = nIndex + 1;
        return true;
    }
}

bool CConsoleFrontEnd::AskEdit(CDialogWindow& window, std::size_t nIndex) {
    const CControl& control = window.GetControls()[nIndex];
    const int nId = control.GetId();
    const bool bSecret = control.HasStyle(ControlStyle::Password);
    const std::string strCurrent = control.GetText();
    std::string strLabel = LabelOf(window.GetControls(), nIndex);
    // "Target Directory:" becomes the prompt "Target Directory [current]: ", and an edit with no
    // label is asked as "Text".
    if (!strLabel.empty() && strLabel.back() == ':') {
        strLabel.pop_back();
    }
    strLabel = TrimBlanks(strLabel);
    if (strLabel.empty()) {
        strLabel = "Text";
    }
    // A refused password is replaced by whatever is typed, an empty line
    // included; an accepted one is kept by an empty line.
    const bool bRefused = bSecret && m_refusedSecrets.contains({&window, nId});
    std::string strPrompt = strLabel;
    if (!strCurrent.empty() && !bRefused) {
        // A password is never shown; Enter keeps what was typed before.
        strPrompt += bSecret ? " [unchanged]" : " [" + EscapeForTerminal(strCurrent) + "]";
    }
    strPrompt += ": ";
    std::string strAnswer;
    const ELineResult result = ReadAnswer(strPrompt, strAnswer, bSecret);
    if (result != ELineResult::Line) {
        return HandleUnanswered(result);
    }
    // The question moves on only after a line was read; an interrupted question is asked again.
    m_nNextQuestion = nIndex + 1;
    m_refusedSecrets.erase({&window, nId});
    // UserType is skipped when the answer equals the current text, so a line that changes nothing
    // sends no change.
    if ((bRefused || !strAnswer.empty()) && strAnswer != strCurrent) {
        window.UserType(nId, strAnswer);
    }
    WipeString(strAnswer);
    return true;
}

bool CConsoleFrontEnd::AskCheckBox(CDialogWindow& window, std::size_t nIndex) {
    const CControl& control = window.GetControls()[nIndex];
    const int nId = control.GetId();
    const bool bChecked = control.IsChecked();
    // A checked box whose choice overwrites keeps it only when asked for.
    const bool bKeepOnEmpty = !bChecked || MayDefaultTo(control);
    // The prompt marks the default: [Y/n] keeps a check, [y/N] keeps it unchecked, and [y/n] has
    // none, so an empty line is asked again.
    const char* pszChoices = !bKeepOnEmpty ? " [y/n]: " : bChecked ? " [Y/n]: " : " [y/N]: ";
    const std::string strPrompt = EscapeForTerminal(StripMnemonic(control.GetText())) + pszChoices;
    bool bWanted = bChecked;
    const ELineResult result = AskChoice(strPrompt, "Please answer y or n.\n", [&](const std::string& strWord) {
        // Only y, yes, n and no pass, or an empty line where a default exists; the first letter
        // decides the answer.
        if (strWord.empty() ? !bKeepOnEmpty
                            : strWord != "y" && strWord != "yes" && strWord != "n" && strWord != "no") {
            return false;
        }
        bWanted = strWord.empty() ? bWanted : strWord.front() == 'y';
        return true;
    });
    if (result != ELineResult::Line) {
        return HandleUnanswered(result);
    }
    m_nNextQuestion = nIndex + 1;
    // The box is clicked only when the wanted state differs from its current state.
    if (bWanted != bChecked) {
        window.UserClick(nId);
    }
    return true;
}

bool CConsoleFrontEnd::AskRadioGroup(CDialogWindow& window, std::size_t nIndex) {
    std::vector<int> choices;
    std::string strCurrent;
    // Hidden buttons are left out, and the rest are numbered from 1 in group order; the number of
    // the checked one is the default.
    for (const int nId : window.GetRadioGroup(window.GetControls()[nIndex].GetId())) {
        const CControl* pButton = window.GetItem(nId);
        if (pButton == nullptr || !pButton->IsVisible()) {
            continue;
        }
        choices.push_back(nId);
        const std::string strNumber = std::to_string(choices.size());
        if (pButton->IsChecked()) {
            strCurrent = strNumber;
        }
        Print("  " + strNumber + ") " + EscapeForTerminal(StripMnemonic(pButton->GetText())) + "\n");
    }
    const std::string strPrompt =
        "Choose 1-" + std::to_string(choices.size()) + (strCurrent.empty() ? "" : " [" + strCurrent + "]") + ": ";
    std::optional<int> chosen;
    const auto accept = [&](const std::string& strWord) {
        // A number passes only when its button takes input. Choosing the checked number clicks
        // nothing, and an empty line keeps the current choice.
        for (std::size_t i = 0; i < choices.size() && !strWord.empty(); ++i) {
            const CControl* pButton = window.GetItem(choices[i]);
            if (strWord == std::to_string(i + 1) && pButton != nullptr && pButton->TakesInput()) {
                chosen = strWord == strCurrent ? std::nullopt : std::optional<int>(choices[i]);
                return true;
            }
        }
        return strWord.empty();
    };
    const ELineResult result = AskChoice(strPrompt, "Please answer with the number of a choice.\n", accept);
    if (result != ELineResult::Line) {
        return HandleUnanswered(result);
    }
    m_nNextQuestion = nIndex + 1;
    if (chosen) {
        window.UserClick(*chosen);
    }
    return true;
}

// The questions of a window, by the index of their control: a radio group
// counts once, at its first live button.
std::vector<std::size_t> CConsoleFrontEnd::CollectQuestions(const CDialogWindow& window) {
    const std::span<const CControl> controls = window.GetControls();
    std::vector<std::size_t> questions;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControl& control = controls[i];
        if (!IsQuestion(control)) {
            continue;
        }
        if (control.GetKind() == EControlKind::RadioButton) {
            const std::vector<int> group = window.GetRadioGroup(control.GetId());
            const auto itFirst = std::find_if(group.begin(), group.end(), [&window](int nId) {
                const CControl* pButton = window.GetItem(nId);
                return pButton != nullptr && pButton->TakesInput();
            });
            // Every button after the group's first one that takes input is skipped, so the group
            // is asked once.
            if (itFirst != group.end() && *itFirst != control.GetId()) {
                continue;
            }
        }
        questions.push_back(i);
    }
    return questions;
}

// Builds the action options: the window's push buttons that take input, with letters assigned. For
// the sheet's active page, the wizard buttons, the re-answer option and the numbers of a single
// radio group are added. cDefault is the focused or default push button of a dialog, and Next or
// Finish on a page.
std::vector<CConsoleFrontEnd::COption> CConsoleFrontEnd::CollectOptions(CDialogWindow& window, char& cDefault) {
    cDefault = '\0';
    const auto* pPage = window.AsWizardPage();
    // The sheet's buttons are offered only when this window is the active page of the sheet on
    // show.
    CWizardSheet* pSheet = pPage != nullptr && m_pSheet != nullptr && m_pSheet->GetActivePage() == pPage ? m_pSheet
                                                                                                        : nullptr;
    std::vector<int> buttonIds;
    std::vector<std::string> buttonTexts;
    for (const CControl& control : window.GetControls()) {
        if (control.GetKind() == EControlKind::PushButton && control.TakesInput()) {
            buttonIds.push_back(control.GetId());
            buttonTexts.push_back(control.GetText());
        }
    }
    const std::vector<std::size_t> questions = pSheet != nullptr ? CollectQuestions(window) : std::vector<std::size_t>{};
    // On a page, b, n, f and c (and r when there are questions) are kept for the wizard before the
    // push buttons get their letters. A button left with no letter ('\0') is not offered.
    const std::vector<char> letters = AssignAnswerLetters(
        buttonTexts, pSheet == nullptr ? "" : questions.empty() ? kWizardLetters : kWizardLettersWithQuestions);
    std::vector<COption> options;
    for (std::size_t i = 0; i < buttonIds.size(); ++i) {
        if (letters[i] == '\0') {
            continue;
        }
        const int nId = buttonIds[i];
        options.push_back(COption{letters[i], StripMnemonic(buttonTexts[i]), [&window, nId] { window.UserClick(nId); }});
        const CControl* pButton = window.GetItem(nId);
        // The focused button beats a DefPushButton, and only the first DefPushButton counts.
        // Buttons that may not be a default under piped input are never chosen by Enter.
        if (pSheet == nullptr && MayDefaultTo(*pButton) &&
            (nId == window.GetFocusId() || (cDefault == '\0' && pButton->HasStyle(ControlStyle::DefPushButton)))) {
            cDefault = letters[i];
        }
    }
    if (pSheet == nullptr) {
        return options;
    }
    const auto addWizardButton = [&](EWizardButton button, char cLetter, const char* pszText) {
        // Only wizard buttons that are both shown and enabled are offered.
        if (pSheet->IsButtonShown(button) && pSheet->IsButtonEnabled(button)) {
            options.push_back(COption{cLetter, pszText, [pSheet, button] { pSheet->UserPressButton(button); }});
        }
    };
    addWizardButton(EWizardButton::Back, 'b', "Back");
    addWizardButton(EWizardButton::Next, 'n', "Next");
    addWizardButton(EWizardButton::Finish, 'f', "Finish");
    addWizardButton(EWizardButton::Cancel, 'c', "Cancel");
    if (!questions.empty()) {
        // The page's questions once more, without drawing it again.
        options.push_back(COption{kAskAgainLetter, "Re-answer", [this] {
                                      // AskAction sets a new round before this runs; clearing it
                                      // keeps the body from being drawn again while the questions
                                      // restart from the first.
                                      m_bNewRound = false;
                                      m_nNextQuestion = 0;
                                  }});
    }
    // A page whose one question is a choice (the licence) takes the
    // choice's number here as well, and asks for the action again.
    const std::span<const CControl> controls = window.GetControls();
    if (questions.size() == 1 && controls[questions.front()].GetKind() == EControlKind::RadioButton) {
        std::size_t nNumber = 0;
        for (const int nId : window.GetRadioGroup(controls[questions.front()].GetId())) {
            const CControl* pButton = window.GetItem(nId);
            // Numbers count the visible buttons from 1 and stop after 9, since each is one
            // character. A visible button that takes no input keeps its number but gets no option.
            if (pButton == nullptr || !pButton->IsVisible() || ++nNumber > 9) {
                continue;
            }
            if (pButton->TakesInput()) {
                options.push_back(COption{static_cast<char>('0' + nNumber), StripMnemonic(pButton->GetText()),
                                          [this, &window, nId] {
                                              window.UserClick(nId);
                                              // The new round is cleared, so the action prompt
                                              // comes back without a redraw and with the questions
                                              // already answered.
                                              m_bNewRound = false;
                                          },
                                          false});
            }
        }
    }
    // Enter is Next, or Finish where Finish stands in its place.
    const EWizardButton enter =
        pSheet->IsButtonShown(EWizardButton::Finish) ? EWizardButton::Finish : EWizardButton::Next;
    // Enter gets a default only when that button is enabled, so a DisabledFinish leaves an empty
    // line with no answer.
    if (pSheet->IsButtonEnabled(enter)) {
        cDefault = enter == EWizardButton::Finish ? 'f' : 'n';
    }
    return options;
}

bool CConsoleFrontEnd::AskAction(CDialogWindow& window) {
    // Reprints the rows changed since the last draw, such as those changed by the answers just
    // given.
    DrawChangedRows(window);
    char cDefault = '\0';
    const std::vector<COption> options = CollectOptions(window, cDefault);
    std::size_t nChosen = 0;
    const ELineResult result = AskOption("Action", options, cDefault, nChosen);
    if (result != ELineResult::Line) {
        return HandleUnanswered(result);
    }
    // Set before the action runs, so the next step redraws the body and restarts the questions
    // unless the action clears it.
    m_bNewRound = true;
    // Lets OnControlChanged tell a focus set by the action's validation from other focus changes.
    m_bInAction = true;
    options[nChosen].m_act();
    m_bInAction = false;
    return true;
}

// One of the options by its letter or its words ("n", "next", "yes to all");
// an empty line chooses cDefault when there is one.
ELineResult CConsoleFrontEnd::AskOption(const std::string& strQuestion, const std::vector<COption>& options,
                                         char cDefault, std::size_t& nChosen) {
    std::string strChoices;
    for (const COption& option : options) {
        if (option.m_bListed) {
            // Unlisted options (radio numbers) are still matched below.
            strChoices += (strChoices.empty() ? "" : ", ") + std::string(1, option.m_cLetter) + " = " + option.m_strText;
        }
    }
    const std::string strPrompt =
        strQuestion + " (" + strChoices + ")" + (cDefault != '\0' ? " [" + std::string(1, cDefault) + "]" : "") + ": ";
    return AskChoice(strPrompt, "Please answer with one of the letters in parentheses.\n", [&](const std::string& strWord) {
        // An empty line stands for the default letter.
        const std::string strAnswer = strWord.empty() ? std::string(1, cDefault) : strWord;
        for (nChosen = 0; nChosen < options.size(); ++nChosen) {
            const COption& option = options[nChosen];
            // An answer matches by letter or by words, so "n" and "next" both choose Next.
            if (strAnswer == std::string(1, option.m_cLetter) || AnswerWord(strAnswer) == AnswerWord(option.m_strText)) {
                return true;
            }
        }
        return false;
    });
}

ELineResult CConsoleFrontEnd::AskChoice(const std::string& strPrompt, const std::string& strHint,
                                        const std::function<bool(const std::string&)>& accept) {
    for (;;) {
        std::string strAnswer;
        const ELineResult result = ReadAnswer(strPrompt, strAnswer);
        // Asks until the answer is accepted; a read that got no line returns at once, without the
        // hint.
        if (result != ELineResult::Line || accept(NormaliseAnswer(strAnswer))) {
            return result;
        }
        Print(strHint);
    }
}

void CConsoleFrontEnd::PollInput() {
    // Answers typed ahead belong to later questions, so only Ctrl+C is taken
    // here; it reaches the active page as a close request. So does an output
    // that broke: long work stops after its current step rather than going
    // on unseen.
    DeliverInterrupt();
    // The error flag stays set on the stream, so the broken-output close is delivered once per
    // front-end.
    if (IsOutputBroken() && !m_bBrokenOutputClosed) {
        m_bBrokenOutputClosed = true;
        DeliverClose();
    }
    // Keeps the live line current while long work on the active page pumps messages.
    if (m_pSheet != nullptr && m_pSheet->GetActivePage() != nullptr) {
        DrawLive(*m_pSheet->GetActivePage());
    }
}

// ---- modal questions and services ----

int CConsoleFrontEnd::ShowMessageBox(const CMessageBox& box) {
    std::string strText = IconWord(box.m_eIcon) + box.m_strText;
    if (!box.m_strCaption.empty()) {
        strText = "[" + EscapeForTerminal(box.m_strCaption) + "] " + strText;
    }
    Print("\n");
    PrintWrapped(strText);
    const std::span<const int> buttons = box.GetButtons();
    // A box with one button is only printed, and its one answer comes back without reading input.
    if (buttons.size() == 1) {
        std::fflush(m_pOut);
        return buttons.front();
    }
    std::vector<std::string> texts;
    for (const int nButton : buttons) {
        texts.emplace_back(GetButtonText(nButton));
    }
    // The letters come from the button labels alone, with no letters kept back.
    const std::vector<char> letters = AssignAnswerLetters(texts);
    std::vector<COption> options;
    char cDefault = '\0';
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        options.push_back(COption{letters[i], StripMnemonic(texts[i]), {}});
        if (buttons[i] == box.GetDefaultButton()) {
            cDefault = letters[i];
        }
    }
    std::size_t nChosen = 0;
    if (AskOption("Answer", options, cDefault, nChosen) != ELineResult::Line) {
        CInterruptSignal::Take();
        // With no answer, the box gives its unanswered result, for example No for a Yes/No box.
        return box.GetUnansweredResult();
    }
    return buttons[nChosen];
}

std::optional<std::string> CConsoleFrontEnd::ChooseFolder(const std::string& title, const std::string& initialPath) {
    Print("\n");
    PrintWrapped(title + (initialPath.empty() ? std::string() : " (now: " + initialPath + ")"));
    std::string strAnswer;
    const ELineResult result = ReadAnswer("Folder (empty line: cancel): ", strAnswer);
    if (result != ELineResult::Line) {
        // Ctrl+C cancels the chooser only.
        CInterruptSignal::Take();
        return std::nullopt;
    }
    // A blank answer cancels; any other answer is returned untrimmed.
    if (TrimBlanks(strAnswer).empty()) {
        return std::nullopt;
    }
    return strAnswer;
}

void CConsoleFrontEnd::Beep() {
    // Non-interactive output gets no bell character.
    if (m_bInteractive) {
        std::fputc('\a', m_pOut);
        std::fflush(m_pOut);
    }
}

void CConsoleFrontEnd::SetWaitCursor(bool) {
    // Progress lines show that work is under way.
}

// Reads standard input and writes to standard output.
std::unique_ptr<CFrontEnd> CreateConsoleFrontEnd() {
    return std::make_unique<CConsoleFrontEnd>(STDIN_FILENO, stdout);
}
