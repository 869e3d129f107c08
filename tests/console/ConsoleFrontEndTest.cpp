/*
 * Runs the console front end through wizard sheets, pages, modal prompts, message boxes and folder
 * questions, feeding scripted answers through CConsoleHarness and checking both the printed text
 * and the events the pages record. Each page is a CConsolePage whose init, activation and
 * kill-active hooks are std::function fields that a test sets before DoModal runs. OnInitDialog
 * moves the title and subtitle texts into the banner, and OnSetActive posts the page's button
 * mask. CConsoleSheet counts close requests and answers them from m_bCanClose, so the Ctrl+C tests
 * can see whether a close was asked for and refused. Parameterised suites vary the answers, the
 * button masks and whether input counts as typed at a terminal or piped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "TextCount.h"
#include "resources/ResourceIds.h"
#include "ui/ModalDialog.h"
#include "ui/WizardPage.h"
#include "ui/WizardSheet.h"
#include "ui/console/InterruptSignal.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A page as the wizard's pages are: the banner taken from controls 1000 and
// 1001, buttons posted on activation; the test adds what it needs.
class CConsolePage : public CWizardPage {
public:
    // Back and Next are the default mask. The mask is only read when the page activates, so a test
    // may replace m_nButtons any time before DoModal.
    explicit CConsolePage(int nTemplateId, std::uint32_t nButtons = WizardButton::Back | WizardButton::Next)
        : CWizardPage(nTemplateId), m_nButtons(nButtons) {}

    // The base activation runs first, then the mask is posted, then the hook. A hook therefore
    // sees the buttons already posted, and may post commands of its own, as the run pages do.
    bool OnSetActive() override {
        const bool bResult = CWizardPage::OnSetActive();
        GetSheet()->PostWizardButtons(m_nButtons);
        if (m_onSetActive) {
            m_onSetActive();
        }
        return bResult;
    }
    // With no hook the page can always be left. A hook that returns false keeps the page, and the
    // front end asks its questions again, as the password and licence tests rely on.
    bool OnKillActive() override { return m_onKillActive ? m_onKillActive() : true; }

    // Posted on every activation, so it also decides which action letters the page offers.
    std::uint32_t m_nButtons;
    // Runs last in OnInitDialog, after the title controls are gone, so it can set texts, checks
    // and handlers on the remaining controls.
    std::function<void()> m_onInit;
    std::function<void()> m_onSetActive;
    std::function<bool()> m_onKillActive;

protected:
    // The two text controls' contents become the banner, and its third part is left empty. The
    // controls are destroyed before m_onInit runs, then true is returned.
    bool OnInitDialog() override {
        SetBanner(CBanner{GetItemText(IDC_TITLE), GetItemText(IDC_SUBTITLE), {}});
        DestroyItem(IDC_TITLE);
        DestroyItem(IDC_SUBTITLE);
        if (m_onInit) {
            m_onInit();
        }
        return true;
    }
};

// CanClose counts every request before answering. It allows closing by default, which cancels the
// wizard; setting m_bCanClose to false keeps the wizard running.
class CConsoleSheet : public CWizardSheet {
public:
    // The terminal-progress test passes "Demo Setup" here and expects the "== Demo Setup =="
    // header.
    explicit CConsoleSheet(std::string strCaption = {}) : CWizardSheet(std::move(strCaption)) {}
    bool CanClose() override {
        ++m_nCloseRequests;
        return m_bCanClose;
    }
    bool m_bCanClose = true;
    int m_nCloseRequests = 0;
};

// One page, then the finish page.
struct CPageThenFinish {
    // Members are built in declaration order, so both pages exist before the constructor body adds
    // them. The test page comes first and the finish page second.
    CPageThenFinish(int nTemplateId, std::uint32_t nButtons) : m_page(nTemplateId, nButtons) {
        m_sheet.AddPage(m_page);
        m_sheet.AddPage(m_fin);
    }
    CConsolePage m_page;
    // The finish page offers only Finish, so its action prompt lists f and c.
    CConsolePage m_fin{IDD_PAGE_FIN, WizardButton::Finish};
    CConsoleSheet m_sheet;
};

// The overwrite prompt: every button ends it with its own id.
class COverwritePrompt : public CModalDialog {
public:
    COverwritePrompt() : CModalDialog(IDD_OVERWRITE) {}

protected:
    // Each lambda captures its own nId by value, so each button ends the dialog with its own id.
    // Cancel is not mapped here, yet the tests expect IDC_OVW_CANCEL from 'c', from end of input
    // and from Ctrl+C. Both Yes buttons are marked destructive, which is why a piped empty line is
    // refused while a typed one takes Yes.
    bool OnInitDialog() override {
        for (const int nId : {IDC_OVW_YES, IDC_OVW_YES_TO_ALL, IDC_OVW_SKIP, IDC_OVW_SKIP_ALL}) {
            MapCommand(nId, [this, nId] { EndDialog(nId); });
        }
        SetItemText(IDC_OVW_TEXT, "The file a.txt already exists. Overwrite?");
        ModifyItemStyle(IDC_OVW_YES, 0, ControlStyle::Destructive);
        ModifyItemStyle(IDC_OVW_YES_TO_ALL, 0, ControlStyle::Destructive);
        return true;
    }
};

// A two-page wizard: the target directory page, then the finish page.
class ConsoleWizardTest : public ::testing::Test {
protected:
    // The Take call comes first, as in the standalone Ctrl+C tests, and only then are hooks set
    // and pages added. The directory page's hooks record a "typed" event when its text changes and
    // a "left with" event when it is left. The finish page's hooks check the auto-run box and
    // record whether it was checked at Finish.
    void SetUp() override {
        CInterruptSignal::Take();
        m_dir.m_onInit = [this] {
            m_dir.SetItemText(IDC_DIR_TARGET, "/home/u/Demo");
            m_dir.SetItemText(IDC_DIR_REQUIRED, "1.000 kB");
            m_dir.SetItemText(IDC_DIR_AVAILABLE, "n/a");
            // An empty answer keeps the value and fires no change, so "typed" appears only when a
            // new directory is entered. The handler also updates the available space, which the
            // output shows before the action prompt.
            m_dir.MapChange(IDC_DIR_TARGET, [this] {
                m_events.push_back("typed " + m_dir.GetItemText(IDC_DIR_TARGET));
                m_dir.SetItemText(IDC_DIR_AVAILABLE, "9.000 GB");
            });
            m_dir.MapCommand(IDC_DIR_BROWSE, [this] { m_events.push_back("browse"); });
            m_dir.MapCommand(IDC_DIR_OVERWRITE, [this] { m_events.push_back("overwrite clicked"); });
        };
        // Builds "left with <dir>" and appends " overwrite" only when the box is checked. For
        // example, "/opt/demo" with the box checked gives "left with /opt/demo overwrite".
        m_dir.m_onKillActive = [this] {
            m_events.push_back("left with " + m_dir.GetItemText(IDC_DIR_TARGET) +
                               (m_dir.IsItemChecked(IDC_DIR_OVERWRITE) ? " overwrite" : ""));
            return true;
        };
        // The box is shown and checked, so its prompt reads "[Y/n]" and an empty line keeps it,
        // which yields "finish open".
        m_fin.m_onInit = [this] {
            m_fin.SetItemText(IDC_FIN_AUTORUN, "Open AutoRun File (readme.txt)");
            m_fin.ShowItem(IDC_FIN_AUTORUN, true);
            m_fin.CheckItem(IDC_FIN_AUTORUN, true);
        };
        m_fin.m_onKillActive = [this] {
            m_events.push_back(m_fin.IsItemChecked(IDC_FIN_AUTORUN) ? "finish open" : "finish");
            return true;
        };
        // Both pages get the same title, which is printed as the "== Demo Setup ==" header.
        m_dir.SetPageTitle("Demo Setup");
        m_fin.SetPageTitle("Demo Setup");
        m_sheet.AddPage(m_dir);
        m_sheet.AddPage(m_fin);
    }

    std::vector<std::string> m_events;
    // Only Next is offered on the first page, so no 'b' appears in its action prompt.
    CConsolePage m_dir{IDD_PAGE_DIR, WizardButton::Next};
    CConsolePage m_fin{IDD_PAGE_FIN, WizardButton::Finish};
    CConsoleSheet m_sheet;
};

// Five empty lines answer, in order: the directory, the overwrite box, the action (default n), the
// auto-run box and the final action (default f).
TEST_F(ConsoleWizardTest, PageShowsTitleBannerTextsAndAsksEachInputWithItsCurrentValue) {
    CConsoleHarness console("\n\n\n\n\n");
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("== Demo Setup ==\nSelect Target Directory and Extract the Archive\n"
                                  "The archive will be extracted to directory specified below.\n"));
    EXPECT_THAT(strOut, HasSubstr("Disk Space Required: 1.000 kB\nDisk Space Available: n/a\n"
                                  "Press \"Next\" to Extract the Archive\n"));
    // Hidden controls are not shown.
    EXPECT_THAT(strOut, Not(HasSubstr("Not enough space")));
    EXPECT_THAT(strOut, Not(HasSubstr("You can change the target directory")));
    // The current value appears in brackets. An unchecked box shows "[y/N]", and the empty answer
    // is echoed as a bare newline.
    EXPECT_THAT(strOut, HasSubstr("Target Directory [/home/u/Demo]: \n"));
    EXPECT_THAT(strOut, HasSubstr("Overwrite Existing Files [y/N]: \n"));
    // Only what the page allows: no Back on the first page.
    // 'r' answers the page's questions again.
    EXPECT_THAT(strOut, HasSubstr("Action (w = Browse..., n = Next, c = Cancel, r = Re-answer) [n]: "));
    EXPECT_THAT(strOut, HasSubstr("Archive Extracted Successfully.\n"));
    EXPECT_THAT(strOut, HasSubstr("Open AutoRun File (readme.txt) [Y/n]: "));
    EXPECT_THAT(strOut, HasSubstr("Action (f = Finish, c = Cancel, r = Re-answer) [f]: "));
    // Empty lines keep every value.
    EXPECT_EQ(m_events, (std::vector<std::string>{"left with /home/u/Demo", "finish open"}));
}

// "/opt/demo" fires the change handler and "y" clicks the overwrite box. The empty line takes
// Next, "N" unchecks auto-run, and "f" finishes, giving "finish" without "open".
TEST_F(ConsoleWizardTest, AnswersReachThePageAsTypingAndClicks) {
    CConsoleHarness console("/opt/demo\ny\n\nN\nf\n");
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(m_events, (std::vector<std::string>{"typed /opt/demo", "overwrite clicked", "left with /opt/demo overwrite",
                                                  "finish"}));
    // What the change event updated is shown before the action is asked.
    EXPECT_THAT(console.Output(), HasSubstr("Overwrite Existing Files [y/N]: y\nDisk Space Available: 9.000 GB\n"
                                            "Action ("));
}

// An empty m_result skips the result check. m_nButtons replaces the directory page's mask, and
// m_events lists the events expected in order.
struct CActionCase {
    const char* m_pszName;
    std::string m_strAnswers;
    std::uint32_t m_nButtons;
    std::optional<ESheetResult> m_result;
    std::vector<std::string> m_events;
};

// Gives gtest the case name in failure messages instead of a byte dump.
void PrintTo(const CActionCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

class ConsoleActionTest : public ConsoleWizardTest, public ::testing::WithParamInterface<CActionCase> {};

// The mask is replaced before DoModal, so it takes effect when the page is activated.
TEST_P(ConsoleActionTest, ActionLetterDoesWhatThePageOffersAndNothingElse) {
    const CActionCase& c = GetParam();
    m_dir.m_nButtons = c.m_nButtons;
    // Two inputs come first: the directory and the check box.
    CConsoleHarness console("\n\n" + c.m_strAnswers);
    const ESheetResult result = m_sheet.DoModal();
    if (c.m_result) {
        EXPECT_EQ(result, *c.m_result);
    }
    // On failure the full console output is streamed, to show which prompt refused what.
    EXPECT_EQ(m_events, c.m_events) << console.Output();
}

// For example, DisabledNextIsRefused posts no buttons: "n" and then the empty line are both
// refused, input ends, the wizard cancels and the page is never left. PageButtonByMnemonic records
// "browse" and then cancels at end of input. In ReAnswerAsksThePageAgain, "r" is followed by the
// new directory, an empty line for the box, and then three empty lines for Next, auto-run and
// Finish.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleActionTest,
    ::testing::Values(
        CActionCase{"EmptyLineIsNext", "\n\n\n", WizardButton::Next, ESheetResult::Finished,
                    {"left with /home/u/Demo", "finish open"}},
        CActionCase{"WordsWorkLikeLetters", "next\n\nfinish\n", WizardButton::Next, ESheetResult::Finished,
                    {"left with /home/u/Demo", "finish open"}},
        CActionCase{"Cancel", "c\n", WizardButton::Next, ESheetResult::Cancelled, {}},
        CActionCase{"PageButtonByMnemonic", "w\n", WizardButton::Next, ESheetResult::Cancelled, {"browse"}},
        // Next disabled: neither its letter nor an empty line moves on; the
        // input then ends, which cancels.
        CActionCase{"DisabledNextIsRefused", "n\n\n", WizardButton::None, ESheetResult::Cancelled, {}},
        CActionCase{"UnofferedBackIsRefused", "b\n", WizardButton::Next, ESheetResult::Cancelled, {}},
        CActionCase{"EndOfInputCancels", "", WizardButton::Next, ESheetResult::Cancelled, {}},
        // 'r' asks the directory and the check box again, then Next.
        CActionCase{"ReAnswerAsksThePageAgain", "r\n/opt/other\n\n\n\n\n", WizardButton::Next,
                    ESheetResult::Finished, {"typed /opt/other", "left with /opt/other", "finish open"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

// The parameter is true when answers count as typed at a terminal.
class ConsoleDestructiveBoxTest : public ConsoleWizardTest, public ::testing::WithParamInterface<bool> {};

// "Overwrite Existing Files" once checked overwrites: an empty line keeps it
// when a user typed it at a terminal, and is refused from a script.
TEST_P(ConsoleDestructiveBoxTest, CheckedOverwriteBoxIsKeptByAnEmptyLineOnlyWhenTyped) {
    const bool bTyped = GetParam();
    // The original init is copied and run first, so the text and handlers stay in place before the
    // box is checked and marked destructive.
    const std::function<void()> init = m_dir.m_onInit;
    m_dir.m_onInit = [this, init] {
        init();
        m_dir.CheckItem(IDC_DIR_OVERWRITE, true);
        m_dir.ModifyItemStyle(IDC_DIR_OVERWRITE, 0, ControlStyle::Destructive);
    };
    // Starts from the piped options and changes only the terminal flag, so the two runs differ
    // only in that flag.
    CConsoleFrontEnd::COptions options = CConsoleHarness::Piped();
    options.m_bInputIsTerminal = bTyped;
    // Directory, the box, (piped: the box again), Next, the auto-run box, Finish.
    CConsoleHarness console(bTyped ? "\n\n\n\n\n" : "\n\nn\n\n\n\n", options);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    if (bTyped) {
        EXPECT_EQ(m_events, (std::vector<std::string>{"left with /home/u/Demo overwrite", "finish open"}));
        EXPECT_THAT(console.Output(), HasSubstr("Overwrite Existing Files [Y/n]: "));
    } else {
        EXPECT_EQ(m_events,
                  (std::vector<std::string>{"overwrite clicked", "left with /home/u/Demo", "finish open"}));
        EXPECT_THAT(console.Output(), HasSubstr("Overwrite Existing Files [y/n]: \nPlease answer y or n.\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(TypedOrPiped, ConsoleDestructiveBoxTest, ::testing::Bool());

// With no buttons posted, the prompt shows no "n" and no "[n]" default. The "n" is refused with
// the hint, input ends, and the wizard cancels.
TEST_F(ConsoleWizardTest, RefusedAnswerIsAskedAgainAndNotOffered) {
    m_dir.m_nButtons = WizardButton::None;
    CConsoleHarness console("\n\nn\n");
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    const std::string strOut = console.Output();
    // The hint names the letters as they are printed: in parentheses.
    EXPECT_THAT(strOut, HasSubstr("Action (w = Browse..., c = Cancel, r = Re-answer): n\n"
                                  "Please answer with one of the letters in parentheses.\n"));
}

// SIGINT is raised before any prompt. The first prompt turns it into one close request, CanClose
// allows it, and the wizard cancels before any page is left.
TEST_F(ConsoleWizardTest, CtrlCAtAPromptIsACloseRequest) {
    CConsoleHarness console("\n\n\n\n\n");
    std::raise(SIGINT);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Cancelled);
    EXPECT_EQ(m_sheet.m_nCloseRequests, 1);
    EXPECT_TRUE(m_events.empty());
}

// The close is refused once, and all five answers still reach their questions, so the interrupt
// took no answer.
TEST_F(ConsoleWizardTest, RefusedCtrlCKeepsTheWizardAndItsAnswers) {
    m_sheet.m_bCanClose = false;
    CConsoleHarness console("\n\n\n\n\n");
    std::raise(SIGINT);
    EXPECT_EQ(m_sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(m_sheet.m_nCloseRequests, 1);
    EXPECT_EQ(m_events, (std::vector<std::string>{"left with /home/u/Demo", "finish open"}));
}

// Long work on the run page pumps messages: Ctrl+C reaches the page as a
// close request, and typed-ahead answers stay for the questions after it.
TEST(ConsoleRunTest, CtrlCDuringLongWorkIsDeliveredWithoutTakingAnswers) {
    // The run page has no questions. Its activation posts IDC_RUN_RESTART, whose handler runs
    // three work steps, raises SIGINT during the second, and pumps messages after each step. The
    // refused close is counted while the work is still running. The single "\n" is left for the
    // finish page's action.
    CInterruptSignal::Take();
    CPageThenFinish wizard(IDD_PAGE_RUN, WizardButton::Back);
    CConsolePage& run = wizard.m_page;
    CConsoleSheet& sheet = wizard.m_sheet;
    sheet.m_bCanClose = false;
    CConsoleHarness console("\n");
    // The value -1 shows that the handler never reached its end.
    int nCloseRequestsDuringWork = -1;
    run.m_onInit = [&] {
        run.MapCommand(IDC_RUN_RESTART, [&] {
            for (int i = 0; i < 3; ++i) {
                run.SetItemText(IDC_RUN_STATUS, "Extracting file" + std::to_string(i));
                run.SetProgressRange(IDC_RUN_PROGRESS, 0, 3);
                run.SetProgressPos(IDC_RUN_PROGRESS, i);
                run.UpdateNow();
                if (i == 1) {
                    std::raise(SIGINT);
                }
                console.Ui().PumpMessages();
            }
            nCloseRequestsDuringWork = sheet.m_nCloseRequests;
            // Moves on to the finish page from inside the command rather than by an answer.
            sheet.SetActivePage(&wizard.m_fin);
        });
    };
    run.m_onSetActive = [&] { run.PostCommand(IDC_RUN_RESTART); };
    EXPECT_EQ(sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(nCloseRequestsDuringWork, 1);
    const std::string strOut = console.Output();
    // Piped output: one line per status text, with the bar.
    EXPECT_THAT(strOut, HasSubstr("[..............................]   0%  Extracting file0\n"
                                  "[##########....................]  33%  Extracting file1\n"
                                  "[####################..........]  66%  Extracting file2\n"));
    // No 'r' is offered here, unlike the fixture's finish page, whose auto-run box is a question.
    EXPECT_THAT(strOut, HasSubstr("Action (f = Finish, c = Cancel) [f]: \n"));
}

// A fresh page, sheet and harness are made on each pass. Each "c\n" cancels at the action prompt
// after the activation hook has drawn three updates on a 0 to 4 range.
TEST(ConsoleRunTest, ProgressIsDrawnInPlaceOnATerminalAndOncePerStatusOtherwise) {
    for (const bool bTerminal : {false, true}) {
        CConsolePage run(IDD_PAGE_RUN, WizardButton::Back);
        CConsoleSheet sheet("Demo Setup");
        sheet.AddPage(run);
        CConsoleHarness console("c\n", bTerminal ? CConsoleHarness::Terminal() : CConsoleHarness::Piped());
        run.m_onSetActive = [&] {
            for (const int nPos : {0, 1, 2}) {
                run.SetItemText(IDC_RUN_STATUS, nPos < 2 ? "Reading" : "Extracting");
                run.SetProgressRange(IDC_RUN_PROGRESS, 0, 4);
                run.SetProgressPos(IDC_RUN_PROGRESS, nPos);
                run.UpdateNow();
            }
        };
        EXPECT_EQ(sheet.DoModal(), ESheetResult::Cancelled);
        const std::string strOut = console.Output();
        if (bTerminal) {
            // On a terminal every update redraws the line after '\r'. For example, position 1 of 4
            // gives 7 of 30 '#' at 25%, and position 2 gives 15 '#' at 50%. A newline follows only
            // the last drawing.
            EXPECT_THAT(strOut, HasSubstr("\r[..............................]   0%  Reading"
                                          "\r[#######.......................]  25%  Reading"
                                          "\r[###############...............]  50%  Extracting\n"));
        } else {
            // Piped output prints a line only when the status text changes. The 25% update repeats
            // "Reading", so it is dropped and no '\r' is written.
            EXPECT_THAT(strOut, HasSubstr("\n== Demo Setup ==\nDecompression in Progress...\nPlease wait until the "
                                          "archive is decompressed and extracted to your disk.\n"
                                          "[..............................]   0%  Reading\n"
                                          "[###############...............]  50%  Extracting\n"));
            EXPECT_THAT(strOut, Not(HasSubstr("25%")));
            EXPECT_THAT(strOut, Not(HasSubstr("\r")));
        }
    }
}

// Every "\\" that the output holds starts a whole escape.
bool EscapesAreWhole(const std::string& strOut) {
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    // The next search starts at nPos + 1, so the digits are scanned again, but since they hold no
    // backslash they end no match.
    for (std::size_t nPos = strOut.find('\\'); nPos != std::string::npos; nPos = strOut.find('\\', nPos + 1)) {
        const std::size_t nDigits = strOut.compare(nPos, 2, "\\x") == 0 ? 2 : strOut.compare(nPos, 2, "\\u") == 0 ? 4 : 0;
        if (nDigits == 0 || nPos + 2 + nDigits > strOut.size() ||
            !std::all_of(strOut.begin() + static_cast<std::ptrdiff_t>(nPos + 2),
                         strOut.begin() + static_cast<std::ptrdiff_t>(nPos + 2 + nDigits), isHex)) {
            return false;
        }
    }
    return true;
}

// Texts from an archive (the title, a status line naming an entry, a
// message naming a file) reach a terminal escaped; the status line is
// shortened to the terminal's width without cutting an escape.
TEST(ConsoleEscapeTest, ArchiveTextsReachTheTerminalOnlyAsVisibleEscapes) {
    CConsolePage run(IDD_PAGE_RUN, WizardButton::Back);
    // The caption holds control bytes, which the output must show escaped in the header.
    CConsoleSheet sheet("Demo\x1b]0;owned\x07");
    sheet.AddPage(run);
    CConsoleHarness console("c\n", CConsoleHarness::Terminal());
    run.m_onSetActive = [&] {
        std::string strStatus = "Extracting ";
        // Twelve repeats of a sequence mixing an escape byte with a two-byte character, followed
        // by a three-byte character and 40 'b', make the status too long for the terminal width.
        for (int i = 0; i < 12; ++i) {
            strStatus += "\x1b[2J\xc2\x9b";
        }
        run.SetItemText(IDC_RUN_STATUS, strStatus + "\xe2\x80\xae" + std::string(40, 'b'));
        run.SetProgressRange(IDC_RUN_PROGRESS, 0, 4);
        run.UpdateNow();
        console.Ui().ShowMessageBox("File \xe2\x80\xae" "exe.txt\r\x9b is damaged", EMessageBoxButtons::Ok,
                                    EMessageBoxIcon::Stop);
    };
    EXPECT_EQ(sheet.DoModal(), ESheetResult::Cancelled);
    std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("== Demo\\x1B]0;owned\\x07 ==\n"));
    EXPECT_THAT(strOut, HasSubstr("File \\u202Eexe.txt\\x0D\\x9B is damaged\n"));
    EXPECT_THAT(strOut, HasSubstr("\\x1B[2J\\u009B"));
    // The shortened status keeps its end, as the leading "..." and the trailing b's show.
    EXPECT_THAT(strOut, HasSubstr("...bbbb"));
    EXPECT_TRUE(EscapesAreWhole(strOut)) << strOut;
    // The live line's own carriage returns aside, nothing raw is left.
    std::erase(strOut, '\r');
    for (const std::string raw : {"\x1b", "\x07", "\xe2\x80\xae", "\x9b"}) {
        EXPECT_EQ(strOut.find(raw), std::string::npos) << ::testing::PrintToString(raw);
    }
}

// The answers are: the wrong password, an empty action (Next), which the hook refuses, then the
// right password at the re-asked prompt, then Next and Finish. The second prompt says
// "[unchanged]" instead of echoing the text, and the echoed answers are bare newlines.
TEST(ConsolePasswordTest, PipedPasswordReachesTheEditAndIsNeverPrinted) {
    CPageThenFinish wizard(IDD_PAGE_PWD, WizardButton::Next);
    CConsolePage& pwd = wizard.m_page;
    std::vector<std::string> tried;
    pwd.m_onKillActive = [&] {
        tried.push_back(pwd.GetItemText(IDC_PWD_PASSWORD));
        return tried.back() == "s3cret-right";
    };
    CConsoleHarness console("s3cret-wrong\n\ns3cret-right\n\n\n");
    EXPECT_EQ(wizard.m_sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(tried, (std::vector<std::string>{"s3cret-wrong", "s3cret-right"}));
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, Not(HasSubstr("s3cret")));
    EXPECT_THAT(strOut, HasSubstr("Password: \n"));
    EXPECT_THAT(strOut, HasSubstr("Password [unchanged]: \n"));
}

// A page that refuses the password puts the focus on its field, as a failed
// data exchange does: the prompt then offers no "[unchanged]", and what is
// typed replaces the refused text, an empty line included.
TEST(ConsolePasswordTest, RefusedPasswordIsAskedAnewAndAnEmptyLineReplacesIt) {
    CPageThenFinish wizard(IDD_PAGE_PWD, WizardButton::Next);
    CConsolePage& pwd = wizard.m_page;
    std::vector<std::string> tried;
    pwd.m_onKillActive = [&] {
        tried.push_back(pwd.GetItemText(IDC_PWD_PASSWORD));
        if (tried.back() == "s3cret-right") {
            return true;
        }
        pwd.SetItemFocus(IDC_PWD_PASSWORD);
        return false;
    };
    CConsoleHarness console("s3cret-wrong\n\n\n\ns3cret-right\n\n\n");
    EXPECT_EQ(wizard.m_sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(tried, (std::vector<std::string>{"s3cret-wrong", "", "s3cret-right"}));
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, Not(HasSubstr("[unchanged]")));
    EXPECT_THAT(strOut, Not(HasSubstr("s3cret")));
}

// Lines end in "\r\n", while the output is expected with "\n" only.
std::string NumberedLines(int nCount) {
    std::string strText;
    for (int i = 1; i <= nCount; ++i) {
        strText += "licence line " + std::to_string(i) + "\r\n";
    }
    return strText;
}

// The decline radio starts checked, so the prompt defaults to [2]. "3" is refused, the empty line
// keeps 2, and Next is refused by the hook, so the choice is asked again. "1" clicks accept, then
// Next and Finish follow. Keeping the default fires no command, so only one click is recorded.
TEST(ConsoleLicenceTest, RadioGroupIsOneNumberedQuestion) {
    CPageThenFinish wizard(IDD_PAGE_LIC, WizardButton::Next);
    CConsolePage& lic = wizard.m_page;
    std::vector<int> clicks;
    lic.m_onInit = [&] {
        lic.CheckItem(IDC_LIC_DECLINE, true);
        lic.SetItemText(IDC_LIC_TEXT, NumberedLines(3));
        lic.MapCommand(IDC_LIC_ACCEPT, [&] { clicks.push_back(IDC_LIC_ACCEPT); });
        lic.MapCommand(IDC_LIC_DECLINE, [&] { clicks.push_back(IDC_LIC_DECLINE); });
    };
    lic.m_onKillActive = [&] { return lic.IsItemChecked(IDC_LIC_ACCEPT); };
    // 3 is no choice; declining keeps the page; accepting leaves it.
    CConsoleHarness console("3\n\n\n1\n\n\n");
    EXPECT_EQ(wizard.m_sheet.DoModal(), ESheetResult::Finished);
    EXPECT_EQ(clicks, (std::vector<int>{IDC_LIC_ACCEPT}));
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("licence line 1\nlicence line 2\nlicence line 3\n"));
    EXPECT_THAT(strOut, HasSubstr("  1) I accept the terms of the license agreement\n"
                                  "  2) I do not accept the terms of the license agreement\n"
                                  "Choose 1-2 [2]: 3\nPlease answer with the number of a choice.\n"));
    // The licence is shown once, not again when the page asks again.
    EXPECT_EQ(strOut.find("licence line 1"), strOut.rfind("licence line 1"));
}

struct CLicenceActionCase {
    const char* m_pszName;
    std::string m_strAnswers;
    // How many times the "Choose 1-2 [" prompt is expected in the output.
    std::size_t m_nChoicesAsked;
};

void PrintTo(const CLicenceActionCase& c, std::ostream* pOut) {
    *pOut << c.m_pszName;
}

class ConsoleLicenceActionTest : public ::testing::TestWithParam<CLicenceActionCase> {};

// Enter keeps "do not accept"; Next is not offered then. The action prompt
// takes the choice's number as well, or 'r' asks the question again.
TEST_P(ConsoleLicenceActionTest, DeclinedChoiceCanBeMendedAtTheActionPrompt) {
    CPageThenFinish wizard(IDD_PAGE_LIC, WizardButton::None);
    CConsolePage& lic = wizard.m_page;
    lic.m_onInit = [&] {
        lic.CheckItem(IDC_LIC_DECLINE, true);
        lic.SetItemText(IDC_LIC_TEXT, NumberedLines(3));
        lic.MapCommand(IDC_LIC_ACCEPT, [&] { lic.GetSheet()->PostWizardButtons(WizardButton::Next); });
        lic.MapCommand(IDC_LIC_DECLINE, [&] { lic.GetSheet()->PostWizardButtons(WizardButton::None); });
    };
    lic.m_onKillActive = [&] { return lic.IsItemChecked(IDC_LIC_ACCEPT); };
    CConsoleHarness console(GetParam().m_strAnswers);
    // Finished: the page was left with "I accept" chosen.
    EXPECT_EQ(wizard.m_sheet.DoModal(), ESheetResult::Finished) << console.Output();
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("Action (c = Cancel, r = Re-answer): "));
    EXPECT_THAT(strOut, HasSubstr("Action (n = Next, c = Cancel, r = Re-answer) [n]: "));
    EXPECT_EQ(CountOf(strOut, "Choose 1-2 ["), GetParam().m_nChoicesAsked) << strOut;
    EXPECT_EQ(CountOf(strOut, "licence line 1"), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleLicenceActionTest,
    ::testing::Values(CLicenceActionCase{"NumberOfTheChoice", "\n1\n\n\n", 1},
                      CLicenceActionCase{"ReAnswer", "\nr\n1\n\n\n", 2},
                      CLicenceActionCase{"WholeTextOfTheChoice", "\nI accept the terms of the license agreement\n\n\n", 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.m_pszName); });

// m_nLastLineShown is the highest licence line printed, and m_nMorePrompts is how many "-- more"
// prompts appear.
struct CPagingCase {
    bool m_bTerminal;
    std::string m_strAnswers;
    int m_nLastLineShown;
    int m_nMorePrompts;
};

void PrintTo(const CPagingCase& c, std::ostream* pOut) {
    *pOut << (c.m_bTerminal ? "terminal" : "pipe") << " answers " << ::testing::PrintToString(c.m_strAnswers);
}

class ConsolePagingTest : public ::testing::TestWithParam<CPagingCase> {};

// Ten lines are set and no radio is checked, so the radio prompt has no default. The answers end
// with "c" to cancel.
TEST_P(ConsolePagingTest, LongTextIsPagedOnlyOnATerminal) {
    const CPagingCase& c = GetParam();
    CConsolePage lic(IDD_PAGE_LIC, WizardButton::Next);
    CConsoleSheet sheet;
    sheet.AddPage(lic);
    lic.m_onInit = [&] { lic.SetItemText(IDC_LIC_TEXT, NumberedLines(10)); };
    CConsoleHarness console(c.m_strAnswers + "c\n",
                            c.m_bTerminal ? CConsoleHarness::Terminal(4) : CConsoleHarness::Piped());
    EXPECT_EQ(sheet.DoModal(), ESheetResult::Cancelled);
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("licence line " + std::to_string(c.m_nLastLineShown) + "\n"));
    EXPECT_THAT(strOut, Not(HasSubstr("licence line " + std::to_string(c.m_nLastLineShown + 1) + "\n")));
    std::size_t nPrompts = 0;
    // Counts every "-- more" prompt. The search resumes one character after each match.
    for (std::size_t nPos = strOut.find("-- more"); nPos != std::string::npos; nPos = strOut.find("-- more", nPos + 1)) {
        ++nPrompts;
    }
    EXPECT_EQ(nPrompts, static_cast<std::size_t>(c.m_nMorePrompts));
    // The line after the paging answers the radio question, then Cancel.
    EXPECT_THAT(strOut, HasSubstr("Choose 1-2: \n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsolePagingTest,
                         ::testing::Values(CPagingCase{false, "\n", 10, 0}, CPagingCase{true, "\n\n\n", 10, 2},
                                           CPagingCase{true, "\nq\n\n", 8, 2}));

// A zero m_nDefault is used with AbortRetryIgnore, and an empty line then answers Abort.
struct CBoxCase {
    EMessageBoxButtons m_eButtons;
    int m_nDefault;
    std::string m_strAnswers;
    int m_nExpected;
};

void PrintTo(const CBoxCase& c, std::ostream* pOut) {
    *pOut << "buttons " << static_cast<int>(c.m_eButtons) << " default " << c.m_nDefault << " answers "
          << ::testing::PrintToString(c.m_strAnswers);
}

class ConsoleMessageBoxTest : public ::testing::TestWithParam<CBoxCase> {};

TEST_P(ConsoleMessageBoxTest, AnswerIsTheButtonOfTheLetterOrTheDefault) {
    const CBoxCase& c = GetParam();
    CConsoleHarness console(c.m_strAnswers);
    EXPECT_EQ(console.Ui().ShowMessageBox("Continue anyway?", c.m_eButtons, EMessageBoxIcon::Exclamation,
                                          c.m_nDefault),
              c.m_nExpected);
    // The Exclamation icon is printed as "Warning:", and Stop is printed as "Error:".
    EXPECT_THAT(console.Output(), HasSubstr("\n[Demo] Warning: Continue anyway?\n"));
}

// "Y" in upper case is taken, and "maybe" is refused before "no". With no input, YesNo gives No
// even when Yes is the default, and AbortRetryIgnore gives Abort even when Retry is the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleMessageBoxTest,
    ::testing::Values(CBoxCase{EMessageBoxButtons::YesNo, ButtonId::No, "\n", ButtonId::No},
                      CBoxCase{EMessageBoxButtons::YesNo, ButtonId::Yes, "\n", ButtonId::Yes},
                      CBoxCase{EMessageBoxButtons::YesNo, ButtonId::No, "Y\n", ButtonId::Yes},
                      CBoxCase{EMessageBoxButtons::YesNo, ButtonId::Yes, "maybe\nno\n", ButtonId::No},
                      // Without an answer a box takes the answer that does not go on.
                      CBoxCase{EMessageBoxButtons::YesNo, ButtonId::Yes, "", ButtonId::No},
                      CBoxCase{EMessageBoxButtons::AbortRetryIgnore, 0, "\n", ButtonId::Abort},
                      CBoxCase{EMessageBoxButtons::AbortRetryIgnore, 0, "r\n", ButtonId::Retry},
                      CBoxCase{EMessageBoxButtons::AbortRetryIgnore, 0, "i\n", ButtonId::Ignore},
                      CBoxCase{EMessageBoxButtons::AbortRetryIgnore, ButtonId::Retry, "", ButtonId::Abort}));

// An Ok box reads no line, so "/srv/data" is left to answer the folder prompt that follows.
TEST(ConsoleMessageBoxTest, OkBoxOnlyPrintsAndLeavesTheNextAnswer) {
    CConsoleHarness console("/srv/data\n");
    EXPECT_EQ(console.Ui().ShowMessageBox("Wrong password.", EMessageBoxButtons::Ok, EMessageBoxIcon::Stop),
              ButtonId::Ok);
    EXPECT_EQ(console.Ui().ChooseFolder("Select Target Directory", "/srv"), std::optional<std::string>("/srv/data"));
    const std::string strOut = console.Output();
    EXPECT_THAT(strOut, HasSubstr("[Demo] Error: Wrong password.\n"));
    EXPECT_THAT(strOut, HasSubstr("Select Target Directory (now: /srv)\nFolder (empty line: cancel): "));
}

// A pending interrupt answers No even though Yes is the default, and the box takes the interrupt,
// so none is pending afterwards.
TEST(ConsoleMessageBoxTest, CtrlCAnswersAQuestionLikeTheEndOfInput) {
    CInterruptSignal::Take();
    CConsoleHarness console("y\n");
    std::raise(SIGINT);
    EXPECT_EQ(console.Ui().ShowMessageBox("Overwrite?", EMessageBoxButtons::YesNo, EMessageBoxIcon::None,
                                          ButtonId::Yes),
              ButtonId::No);
    EXPECT_FALSE(CInterruptSignal::IsPending());
}

// The first call reads the empty line. The second finds no input left, and the front end then
// reports input as ended.
TEST(ConsoleFolderTest, EmptyLineOrEndOfInputCancels) {
    CConsoleHarness console("\n");
    EXPECT_EQ(console.Ui().ChooseFolder("Select Target Directory", ""), std::nullopt);
    EXPECT_EQ(console.Ui().ChooseFolder("Select Target Directory", ""), std::nullopt);
    EXPECT_TRUE(console.FrontEnd().IsInputEnded());
}

struct COverwriteCase {
    // Decides whether Enter may take the focused Yes, and whether the prompt shows "[y]".
    bool m_bTyped; // answers typed at a terminal, not piped
    std::string m_strAnswers;
    int m_nExpected;
};

void PrintTo(const COverwriteCase& c, std::ostream* pOut) {
    *pOut << (c.m_bTyped ? "typed " : "piped ") << ::testing::PrintToString(c.m_strAnswers);
}

class ConsoleOverwriteTest : public ::testing::TestWithParam<COverwriteCase> {};

// Enter takes Yes, the focused answer, only from a user at a terminal: a
// piped empty line is refused, since Yes overwrites.
TEST_P(ConsoleOverwriteTest, PromptOffersItsFiveAnswersByLetter) {
    const COverwriteCase& c = GetParam();
    CConsoleFrontEnd::COptions options = CConsoleHarness::Piped();
    options.m_bInputIsTerminal = c.m_bTyped;
    CConsoleHarness console(c.m_strAnswers, options);
    COverwritePrompt prompt;
    EXPECT_EQ(prompt.DoModal(), c.m_nExpected);
    EXPECT_THAT(console.Output(),
                HasSubstr(std::string("-- Overwrite? --\nThe file a.txt already exists. Overwrite?\n"
                                      "Action (y = Yes, a = Yes to All, s = Skip, k = Skip All, c = Cancel)") +
                          (c.m_bTyped ? " [y]: " : ": ")));
    if (!c.m_bTyped && c.m_strAnswers.starts_with("\n")) {
        EXPECT_THAT(console.Output(), HasSubstr("c = Cancel): \nPlease answer"));
    }
}

// "Skip All" works like its letter k. An empty piped input ends in Cancel.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleOverwriteTest,
                         ::testing::Values(COverwriteCase{true, "\n", IDC_OVW_YES},
                                           COverwriteCase{false, "\n", IDC_OVW_CANCEL},
                                           COverwriteCase{false, "\ns\n", IDC_OVW_SKIP},
                                           COverwriteCase{false, "y\n", IDC_OVW_YES},
                                           COverwriteCase{false, "a\n", IDC_OVW_YES_TO_ALL},
                                           COverwriteCase{false, "s\n", IDC_OVW_SKIP},
                                           COverwriteCase{false, "k\n", IDC_OVW_SKIP_ALL},
                                           COverwriteCase{false, "Skip All\n", IDC_OVW_SKIP_ALL},
                                           COverwriteCase{false, "c\n", IDC_OVW_CANCEL},
                                           COverwriteCase{false, "", IDC_OVW_CANCEL}));

// The interrupt is raised before DoModal, so the prompt ends in Cancel instead of reading the
// queued "y".
TEST(ConsoleOverwriteTest, CtrlCCancelsThePrompt) {
    CInterruptSignal::Take();
    CConsoleHarness console("y\n");
    COverwritePrompt prompt;
    std::raise(SIGINT);
    EXPECT_EQ(prompt.DoModal(), IDC_OVW_CANCEL);
}

// The bell is written only on a terminal. Piped output stays empty.
TEST(ConsoleBeepTest, BeepsOnlyOnATerminal) {
    for (const bool bTerminal : {false, true}) {
        CConsoleHarness console("", bTerminal ? CConsoleHarness::Terminal() : CConsoleHarness::Piped());
        console.Ui().Beep();
        EXPECT_EQ(console.Output(), bTerminal ? "\a" : "");
    }
}

} // namespace
