// Drives a packed setup.exe the way a person does: key presses and mouse
// clicks through the system's input queue (SendInput), never a control's
// text or state set from the outside. It finds the wizard's windows, reads
// their texts and focus to know where it is, and waits for windows and
// states by polling them (never by sleeping for a guessed time); it fails
// with a message when one does not come in time. Every page it meets is
// checked for controls that stick out of it and pictured.
//
//   wizard_robot.exe CASE SETUP.EXE PICTURES-FOLDER TARGET [PASSWORD-FILE [REPORT]]
//
// The password file holds the password in UTF-8 on its first line.
//
// The cases are described at their functions below. The tree that was
// written is checked by the caller.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LayoutCheck.h"
#include "RunPageWatch.h"
#include "Screenshot.h"
#include "SyntheticInput.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

constexpr int kBackId = 0x3023;
constexpr int kNextId = 0x3024;
constexpr int kFinishId = 0x3025;
constexpr auto kTimeout = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::wstring ResourceText(int id) {
    return Wide(std::string(GetResourceString(id)));
}

std::string Narrow(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// The first line of a UTF-8 file.
bool ReadPassword(const wchar_t* pszPath, std::wstring& password) {
    FILE* file = _wfopen(pszPath, L"rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[256] = {};
    const bool bRead = std::fgets(buffer, sizeof(buffer), file) != nullptr;
    std::fclose(file);
    std::string line = bRead ? buffer : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    password = Wide(line);
    return !password.empty();
}

std::string IdList(const std::vector<int>& ids) {
    std::string text;
    for (const int id : ids) {
        text += (text.empty() ? "" : " ") + std::to_string(id);
    }
    return text;
}

class CRobot {
public:
    CRobot(const std::wstring& setup, std::wstring pictures, std::wstring suffix)
        : m_pictures(std::move(pictures)), m_suffix(std::move(suffix)) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring command = L"\"" + setup + L"\"";
        if (CreateProcessW(setup.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &m_process) == FALSE) {
            throw std::runtime_error("cannot start the archive");
        }
    }
    ~CRobot() {
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 99);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    CRobot(const CRobot&) = delete;
    CRobot& operator=(const CRobot&) = delete;

    // Polls until found() gives a window (or true), at most kTimeout.
    HWND WaitFor(const std::function<HWND()>& found, const std::string& what) const {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        for (;;) {
            if (HWND hwnd = found(); hwnd != nullptr) {
                return hwnd;
            }
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0) {
                throw std::runtime_error("the wizard ended while waiting for " + what);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("timed out waiting for " + what);
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    void WaitUntil(const std::function<bool()>& condition, const std::string& what) const {
        WaitFor([&]() -> HWND { return condition() ? HWND_BOTTOM : nullptr; }, what);
    }

    // The visible top-level windows of the wizard's process.
    [[nodiscard]] std::vector<HWND> TopWindows() const {
        struct CSearch {
            DWORD m_nProcess;
            std::vector<HWND> m_found;
        } search{m_process.dwProcessId, {}};
        EnumWindows(
            [](HWND hwnd, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<CSearch*>(data);
                DWORD nProcess = 0;
                GetWindowThreadProcessId(hwnd, &nProcess);
                if (nProcess == s.m_nProcess && IsWindowVisible(hwnd) != FALSE) {
                    s.m_found.push_back(hwnd);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.m_found;
    }
    // The wizard: the window with the Next button.
    [[nodiscard]] HWND Sheet() const {
        for (HWND hwnd : TopWindows()) {
            if (GetDlgItem(hwnd, kNextId) != nullptr) {
                return hwnd;
            }
        }
        return nullptr;
    }
    // The page with this template number, when it is the one shown.
    [[nodiscard]] HWND Page(int nTemplate) const {
        HWND sheet = Sheet();
        HWND page = sheet != nullptr ? GetDlgItem(sheet, nTemplate) : nullptr;
        return page != nullptr && IsWindowVisible(page) != FALSE ? page : nullptr;
    }
    [[nodiscard]] HWND PageItem(int nTemplate, int nId) const {
        HWND page = Page(nTemplate);
        return page != nullptr ? GetDlgItem(page, nId) : nullptr;
    }
    // The overwrite prompt: the window with the question's text 1025.
    [[nodiscard]] HWND OverwritePrompt() const {
        for (HWND hwnd : TopWindows()) {
            if (GetDlgItem(hwnd, IDC_OVW_TEXT) != nullptr) {
                return hwnd;
            }
        }
        return nullptr;
    }
    // A message box (or the folder chooser) whose texts hold `text`.
    [[nodiscard]] HWND MessageBoxWith(const std::wstring& text) const {
        for (HWND hwnd : TopWindows()) {
            if (hwnd != Sheet() && GetDlgItem(hwnd, IDC_OVW_TEXT) == nullptr &&
                BoxText(hwnd).find(text) != std::wstring::npos) {
                return hwnd;
            }
        }
        return nullptr;
    }
    // A window's text as the system holds it, without asking the window
    // (which may be busy).
    static std::wstring Text(HWND hwnd) {
        wchar_t buffer[2048] = {};
        const int length = InternalGetWindowText(hwnd, buffer, 2048);
        return std::wstring(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    // An edit's text, asked of the edit itself.
    static std::wstring EditText(HWND hwnd) {
        wchar_t buffer[2048] = {};
        DWORD_PTR length = 0;
        SendMessageTimeoutW(hwnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                            &length);
        return std::wstring(buffer, length);
    }
    // Every text of a window's children, one after another.
    static std::wstring BoxText(HWND hwnd) {
        std::wstring all;
        EnumChildWindows(
            hwnd,
            [](HWND child, LPARAM data) -> BOOL {
                *reinterpret_cast<std::wstring*>(data) += Text(child) + L"\n";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        return all;
    }

    // The window that has the wizard's keyboard focus (nullptr: none).
    [[nodiscard]] HWND Focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (GetGUIThreadInfo(m_process.dwThreadId, &info) == FALSE) {
            return nullptr;
        }
        return info.hwndFocus;
    }
    [[nodiscard]] int FocusId() const {
        HWND focus = Focus();
        return focus != nullptr ? static_cast<short>(GetDlgCtrlID(focus)) : 0;
    }
    void WaitForFocus(HWND hwnd, const std::string& what) const {
        WaitUntil([&] { return Focus() == hwnd; }, what);
    }

    // Keys go to the window that the system gives the keyboard: the
    // wizard's, once one of its windows is in front.
    void WaitForForeground() const {
        WaitUntil(
            [&] {
                DWORD nProcess = 0;
                GetWindowThreadProcessId(GetForegroundWindow(), &nProcess);
                return nProcess == m_process.dwProcessId && Focus() != nullptr;
            },
            "the wizard in front with the keyboard focus");
    }
    void Key(WORD nKey, unsigned nModifiers = kNoModifier) const {
        WaitForForeground();
        PressKey(nKey, nModifiers);
    }
    void Mnemonic(wchar_t letter) const {
        WaitForForeground();
        PressMnemonic(letter);
    }
    void Type(const std::wstring& text) const {
        WaitForForeground();
        TypeText(text);
    }
    // A mouse click on a button that can take it.
    void Click(HWND button) const {
        WaitUntil([&] { return button != nullptr && IsWindowVisible(button) != FALSE && IsWindowEnabled(button) != FALSE; },
                  "the button " + std::to_string(button != nullptr ? GetDlgCtrlID(button) : 0) + " to take a click");
        ClickWindow(button);
    }
    void ClickSheet(int nId) const {
        WaitUntil([&] { return IsSheetButtonEnabled(nId); }, "wizard button " + std::to_string(nId));
        Click(GetDlgItem(Sheet(), nId));
    }
    static bool IsEnabled(HWND parent, int nId) {
        HWND hwnd = parent != nullptr ? GetDlgItem(parent, nId) : nullptr;
        return hwnd != nullptr && IsWindowVisible(hwnd) != FALSE && IsWindowEnabled(hwnd) != FALSE;
    }
    [[nodiscard]] bool IsSheetButtonEnabled(int nId) const { return IsEnabled(Sheet(), nId); }

    // Tab pressed until the focus is back where it started: the controls it
    // visits must be `cycle`, in this order, the first being where the
    // focus is now.
    void CheckTabCycle(const std::vector<int>& cycle, const std::string& where) const {
        try {
            WaitUntil([&] { return FocusId() == cycle.front(); }, "the focus");
        } catch (const std::runtime_error&) {
            throw std::runtime_error(where + ": the focus is on " + std::to_string(FocusId()) + ", not on " +
                                     std::to_string(cycle.front()) + ", before Tab");
        }
        std::vector<int> seen{FocusId()};
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            HWND before = Focus();
            Key(VK_TAB);
            try {
                WaitUntil([&] { return Focus() != nullptr && Focus() != before; }, "Tab to move the focus");
            } catch (const std::runtime_error&) {
                throw std::runtime_error(where + ": Tab left the focus on " + std::to_string(FocusId()) +
                                         " after visiting " + IdList(seen));
            }
            seen.push_back(FocusId());
        }
        std::vector<int> expected = cycle;
        expected.push_back(cycle.front());
        if (seen != expected) {
            throw std::runtime_error(where + ": Tab visited " + IdList(seen) + ", not " + IdList(expected));
        }
    }

    // A message box that holds `text`, once it has the focus.
    HWND WaitForBox(const std::wstring& text) const {
        HWND box = WaitFor([&] { return MessageBoxWith(text); }, "the message box \"" + Narrow(text) + "\"");
        WaitUntil([&] { return Focus() != nullptr && IsChild(box, Focus()) != FALSE; },
                  "the focus in the message box \"" + Narrow(text) + "\"");
        return box;
    }
    void WaitUntilGone(HWND hwnd, const std::string& what) const {
        WaitUntil([&] { return IsWindow(hwnd) == FALSE || IsWindowVisible(hwnd) == FALSE; }, what + " to close");
    }
    // The message box that holds `text` (pictured when a name is given),
    // answered with a key; returns once it is gone.
    void AnswerBox(const std::wstring& text, WORD nKey, const wchar_t* pszPicture = nullptr) const {
        HWND box = WaitForBox(text);
        if (pszPicture != nullptr) {
            Picture(box, pszPicture);
        }
        Key(nKey);
        WaitUntilGone(box, "the message box \"" + Narrow(text) + "\"");
    }

    // The window must have no control that sticks out of it.
    static void CheckLayout(HWND hwnd, const std::string& where) {
        if (const std::string clipped = FindClippedControls(hwnd); !clipped.empty()) {
            throw std::runtime_error(where + ": controls clipped:\n" + clipped);
        }
    }
    // A picture of what the screen shows of the window, once two in a row
    // are the same and not blank (the window is drawn by the wizard itself,
    // never asked to repaint by us). Before each, the wizard answers two
    // messages: it has then been back to its message loop, which paints
    // what waited to be painted before it answers the second.
    void Picture(HWND hwnd, const std::wstring& name) const {
        std::vector<std::uint8_t> previous;
        WaitUntil(
            [&] {
                for (int i = 0; i < 2; ++i) {
                    DWORD_PTR result = 0;
                    SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
                }
                std::vector<std::uint8_t> current = TakeWindowPicture(hwnd);
                const bool bStable = !IsBlankPicture(current) && current == previous;
                previous = std::move(current);
                return bStable;
            },
            "a steady picture of " + Narrow(name) + " that is not blank");
        SaveWindowPicture(previous, PicturePath(name));
    }
    [[nodiscard]] std::wstring PicturePath(const std::wstring& name) const {
        return m_pictures + L"\\" + name + m_suffix + L".png";
    }
    // A page once shown: checked for clipped controls, pictured.
    HWND ShowsPage(int nTemplate, const std::wstring& name) const {
        HWND page = WaitFor([&] { return Page(nTemplate); }, "page " + std::to_string(nTemplate));
        CheckLayout(page, "page " + std::to_string(nTemplate));
        Picture(Sheet(), name);
        return page;
    }

    [[nodiscard]] const PROCESS_INFORMATION& Process() const { return m_process; }

    DWORD WaitForExit() const {
        if (WaitForSingleObject(m_process.hProcess, 60000) != WAIT_OBJECT_0) {
            throw std::runtime_error("the wizard did not end");
        }
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_process{};
    std::wstring m_pictures;
    std::wstring m_suffix;
};

// The selection of an edit: start in the low word, end in the high word.
std::pair<int, int> Selection(HWND edit) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    return {LOWORD(result), HIWORD(result)};
}

// Proof that every key sent before has been handled: Tab, which must move
// the focus away from `from`.
void TabFence(const CRobot& robot, const std::string& what) {
    HWND before = robot.Focus();
    robot.Key(VK_TAB);
    robot.WaitUntil([&] { return robot.Focus() != nullptr && robot.Focus() != before; }, what);
}

// Password page (the first): Tab runs through the edit, Next and Cancel;
// Alt+P puts the focus back into the edit. A wrong password typed and
// Enter: "Wrong password.", answered with Enter; the edit then holds the
// typed text selected, so that the right password typed replaces it. The
// right one, twenty characters with hyphens and letters beyond ASCII, is
// taken with a click on Next.
void PassPasswordPage(const CRobot& robot, const std::wstring& password, bool bDetailed) {
    HWND page = robot.ShowsPage(IDD_PAGE_PWD, L"1-password");
    HWND edit = GetDlgItem(page, IDC_PWD_PASSWORD);
    robot.WaitForFocus(edit, "the focus in the password's edit");
    if (bDetailed) {
        robot.CheckTabCycle({IDC_PWD_PASSWORD, kNextId, IDCANCEL}, "password page");
        TabFence(robot, "Tab to Next");
        robot.Mnemonic(L'p');
        robot.WaitForFocus(edit, "Alt+P to move the focus into the password's edit");
        const std::wstring wrong = L"not the password";
        robot.Type(wrong);
        robot.Key(VK_RETURN);
        robot.AnswerBox(ResourceText(IDS_ERR_WRONG_PASSWORD), VK_RETURN, L"2-wrong-password");
        robot.WaitForFocus(edit, "the focus back in the password's edit");
        const auto [nStart, nEnd] = Selection(edit);
        if (nStart != 0 || nEnd != static_cast<int>(wrong.size())) {
            throw std::runtime_error("the rejected password is not selected whole (" + std::to_string(nStart) + "-" +
                                     std::to_string(nEnd) + ")");
        }
    }
    robot.Type(password);
    robot.ClickSheet(kNextId);
}

// Licence page: Next disabled until the licence is accepted; Tab runs
// through the checked choice, Back and Cancel; the up arrow moves to "I
// accept" and chooses it, as automatic radio buttons do; Alt+N is Next.
void PassLicencePage(const CRobot& robot, bool bDetailed) {
    HWND page = robot.ShowsPage(IDD_PAGE_LIC, L"3-licence");
    if (robot.IsSheetButtonEnabled(kNextId)) {
        throw std::runtime_error("Next is enabled before the licence is accepted");
    }
    HWND accept = GetDlgItem(page, IDC_LIC_ACCEPT);
    if (bDetailed) {
        robot.CheckTabCycle({IDC_LIC_DECLINE, kBackId, IDCANCEL}, "licence page");
    }
    robot.WaitForFocus(GetDlgItem(page, IDC_LIC_DECLINE), "the focus on the checked choice");
    robot.Key(VK_UP);
    robot.WaitForFocus(accept, "the up arrow to move to \"I accept\"");
    robot.WaitUntil([&] { return robot.IsSheetButtonEnabled(kNextId); }, "Next once \"I accept\" is chosen");
    if (bDetailed) {
        robot.Picture(robot.Sheet(), L"3-licence-accepted");
    }
    robot.Mnemonic(L'n');
}

// The tab order of the target page: the folder's edit, Browse, the
// overwrite choice, then the wizard's buttons.
const std::vector<int> kTargetPageTabs{IDC_DIR_TARGET, IDC_DIR_BROWSE, IDC_DIR_OVERWRITE, kBackId, kNextId, IDCANCEL};

// The folder's edit of the target page, with the focus in it.
HWND TargetEdit(const CRobot& robot, const std::wstring& name) {
    HWND page = robot.ShowsPage(IDD_PAGE_DIR, name);
    HWND edit = GetDlgItem(page, IDC_DIR_TARGET);
    robot.WaitForFocus(edit, "the focus in the folder's edit");
    return edit;
}

// Alt+D, which selects the edit's whole text, and the folder typed over it.
void TypeTargetOver(const CRobot& robot, HWND edit, const std::wstring& target) {
    TabFence(robot, "Tab away from the folder's edit");
    robot.Mnemonic(L'd');
    robot.WaitForFocus(edit, "Alt+D to move the focus into the folder's edit");
    robot.Type(target);
    robot.WaitUntil([&] { return CRobot::EditText(edit) == target; }, "the typed folder in the edit");
}

// install: a protected archive with a licence and an auto-run file. The
// password page as above; the licence by keyboard, Alt+B from the target
// page back to it and Enter forward again (the choice kept); on the target
// page a folder that does not exist typed at the end of the one shown (End
// first), Enter, the create question answered with Enter (Yes is its
// default); the finish page: Tab through the auto-run choice and Finish,
// Escape and Alt+F4 refused (the page stays), Enter is Finish.
void RunInstall(const CRobot& robot, const std::wstring& target, const std::wstring& password) {
    PassPasswordPage(robot, password, true);
    PassLicencePage(robot, true);

    HWND edit = TargetEdit(robot, L"4-target");
    robot.CheckTabCycle(kTargetPageTabs, "target page");
    robot.Mnemonic(L'b');
    HWND licence = robot.WaitFor([&] { return robot.Page(IDD_PAGE_LIC); }, "Alt+B back to the licence page");
    robot.WaitUntil([&] { return robot.IsSheetButtonEnabled(kNextId); }, "Next on the licence page, still accepted");
    static_cast<void>(licence);
    robot.Key(VK_RETURN);
    edit = TargetEdit(robot, L"4-target");
    // What is to be typed at the end: the folder shown must be where the
    // target starts.
    const std::wstring shown = CRobot::EditText(edit);
    if (target.compare(0, shown.size(), shown) != 0 || target.size() <= shown.size()) {
        throw std::runtime_error("the target " + Narrow(target) + " does not continue the folder shown, " +
                                 Narrow(shown));
    }
    robot.Key(VK_END);
    robot.Type(target.substr(shown.size()));
    robot.WaitUntil([&] { return CRobot::EditText(edit) == target; }, "the typed folder in the edit");
    robot.Key(VK_RETURN);
    robot.AnswerBox(ResourceText(IDS_ASK_CREATE_DIR), VK_RETURN, L"5-create-question");

    HWND page = robot.ShowsPage(IDD_PAGE_FIN, L"6-finish");
    HWND autoRun = GetDlgItem(page, IDC_FIN_AUTORUN);
    DWORD_PTR checked = 0;
    SendMessageTimeoutW(autoRun, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &checked);
    if (IsWindowVisible(autoRun) == FALSE || checked != BST_CHECKED) {
        throw std::runtime_error("the auto-run offer is not shown checked");
    }
    if (robot.IsSheetButtonEnabled(kBackId) || robot.IsSheetButtonEnabled(IDCANCEL)) {
        throw std::runtime_error("Back or Cancel is enabled on the finish page");
    }
    robot.CheckTabCycle({IDC_FIN_AUTORUN, kFinishId}, "finish page");
    // Escape and Alt+F4 only beep here; the Tab after them shows that they
    // were handled, with the page still there.
    robot.Key(VK_ESCAPE);
    robot.Key(VK_F4, kAlt);
    TabFence(robot, "Tab after Escape and Alt+F4");
    if (robot.Page(IDD_PAGE_FIN) == nullptr) {
        throw std::runtime_error("Escape or Alt+F4 ended the wizard on the finish page");
    }
    robot.Key(VK_RETURN);
}

// escape: the Escape key on each page before the run ends the wizard as
// cancelled (run once for each: 1 the password page, 2 the licence page,
// 3 the target page).
void RunEscape(const CRobot& robot, const std::wstring& password, int nPage) {
    if (nPage >= 2) {
        PassPasswordPage(robot, password, false);
    }
    if (nPage >= 3) {
        PassLicencePage(robot, false);
    }
    const int nTemplate = nPage == 1 ? IDD_PAGE_PWD : nPage == 2 ? IDD_PAGE_LIC : IDD_PAGE_DIR;
    robot.WaitFor([&] { return robot.Page(nTemplate); }, "page " + std::to_string(nTemplate));
    robot.WaitForForeground();
    robot.Key(VK_ESCAPE);
}

// pages: a protected archive with a licence, over a target that holds
// older copies of its three files; every page and the prompt checked for
// clipped controls and pictured. On the target page a folder below the
// target typed over the edit's text; the folder chooser opened with Enter on
// the focused Browse and closed with Escape (the folder unchanged), opened
// again with Alt+W (on the
// target, the deepest folder that exists) and closed with a click on OK:
// the target in the edit; Alt+N. The first overwrite prompt: Tab through its
// buttons, moved by a drag of its caption, Escape (Cancel): message 207,
// Enter; the stopped run page: Tab through Restart, Back and Cancel, Alt+R
// (Enter, which presses the focused Restart, when not detailed);
// the second prompt opens where the first was left, Enter answers Yes (the
// focused button); the third: Tab to Yes to All, Space. The finish page's
// Finish clicked.
void RunPages(const CRobot& robot, const std::wstring& target, const std::wstring& password, bool bDetailed) {
    PassPasswordPage(robot, password, false);
    PassLicencePage(robot, false);
    HWND edit = TargetEdit(robot, L"4-target");
    if (!bDetailed) {
        TypeTargetOver(robot, edit, target);
        robot.Key(VK_RETURN);
    } else {
        // A folder below the target that does not exist yet: the chooser
        // opens on the deepest one that does, the target.
        const std::wstring below = target + L"\\not-yet";
        TypeTargetOver(robot, edit, below);
        TabFence(robot, "Tab to Browse");
        robot.Key(VK_RETURN);
        HWND chooser = robot.WaitForBox(ResourceText(IDS_BROWSE_TITLE));
        robot.Picture(chooser, L"10-folder-chooser");
        robot.Key(VK_ESCAPE);
        robot.WaitUntilGone(chooser, "the folder chooser (Escape)");
        if (CRobot::EditText(edit) != below) {
            throw std::runtime_error("the folder chooser closed with Escape changed the folder");
        }
        robot.Mnemonic(L'w');
        chooser = robot.WaitForBox(ResourceText(IDS_BROWSE_TITLE));
        robot.Click(GetDlgItem(chooser, IDOK));
        robot.WaitUntilGone(chooser, "the folder chooser (OK)");
        std::wstring chosen;
        try {
            robot.WaitUntil(
                [&] {
                    chosen = CRobot::EditText(edit);
                    return CompareStringOrdinal(chosen.c_str(), -1, target.c_str(), -1, TRUE) == CSTR_EQUAL;
                },
                "the target, where the chooser opened, in the edit");
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(error.what()) + " (it holds " + Narrow(chosen) + ")");
        }
        // The focus is on Browse again, which Enter would press: Alt+N.
        robot.WaitForFocus(GetDlgItem(robot.Page(IDD_PAGE_DIR), IDC_DIR_BROWSE), "the focus back on Browse");
        robot.Mnemonic(L'n');
    }

    HWND first = robot.WaitFor([&] { return robot.OverwritePrompt(); }, "the first overwrite prompt");
    robot.WaitUntil([&] { return robot.FocusId() == IDC_OVW_YES && IsChild(first, robot.Focus()) != FALSE; },
                    "the focus on Yes in the prompt");
    CRobot::CheckLayout(first, "overwrite prompt");
    robot.Picture(first, L"7-overwrite");
    RECT placed{};
    if (bDetailed) {
        robot.CheckTabCycle({IDC_OVW_YES, IDC_OVW_YES_TO_ALL, IDC_OVW_SKIP, IDC_OVW_SKIP_ALL, IDC_OVW_CANCEL},
                            "overwrite prompt");
        RECT rc{};
        GetWindowRect(first, &rc);
        // The caption bar: between the frame's top and the client area.
        RECT client{};
        GetClientRect(first, &client);
        MapWindowPoints(first, nullptr, reinterpret_cast<POINT*>(&client), 2);
        const POINT grip{(rc.left + rc.right) / 2, (rc.top + client.top) / 2};
        const POINT to{grip.x - rc.left + 31, grip.y - rc.top + 47};
        Drag(grip, to);
        robot.WaitUntil(
            [&] {
                GetWindowRect(first, &placed);
                return placed.left == 31 && placed.top == 47;
            },
            "the prompt to move where it was dragged");
    }
    robot.Key(VK_ESCAPE);
    robot.AnswerBox(ResourceText(IDS_ERR_ABORTED), VK_RETURN, L"8-aborted");

    HWND page = robot.ShowsPage(IDD_PAGE_RUN, L"9-run-stopped");
    robot.WaitForFocus(GetDlgItem(page, IDC_RUN_RESTART), "the focus on Restart after the stopped run");
    if (bDetailed) {
        robot.CheckTabCycle({IDC_RUN_RESTART, kBackId, IDCANCEL}, "stopped run page");
        TabFence(robot, "Tab to Back");
        robot.Mnemonic(L'r');
    } else {
        robot.Key(VK_RETURN);
    }

    HWND second = robot.WaitFor(
        [&] {
            HWND prompt = robot.OverwritePrompt();
            return prompt != first ? prompt : nullptr;
        },
        "the second overwrite prompt");
    if (bDetailed) {
        RECT rc{};
        GetWindowRect(second, &rc);
        if (rc.left != placed.left || rc.top != placed.top || rc.right != placed.right ||
            rc.bottom != placed.bottom) {
            throw std::runtime_error("the second prompt did not open where the first was left");
        }
    }
    robot.WaitUntil([&] { return robot.FocusId() == IDC_OVW_YES && IsChild(second, robot.Focus()) != FALSE; },
                    "the focus on Yes in the second prompt");
    robot.Key(VK_RETURN);
    HWND third = robot.WaitFor(
        [&] {
            HWND prompt = robot.OverwritePrompt();
            return prompt != second ? prompt : nullptr;
        },
        "the third overwrite prompt");
    robot.WaitUntil([&] { return robot.FocusId() == IDC_OVW_YES && IsChild(third, robot.Focus()) != FALSE; },
                    "the focus on Yes in the third prompt");
    robot.Key(VK_TAB);
    robot.WaitUntil([&] { return robot.FocusId() == IDC_OVW_YES_TO_ALL; }, "Tab to Yes to All");
    robot.Key(VK_SPACE);

    robot.ShowsPage(IDD_PAGE_FIN, L"6-finish");
    robot.ClickSheet(kFinishId);
}

// cancel: 3000 files; Cancel clicked while the run is under way: message
// 207, Enter; the wizard stays on the run page with Restart; Escape there
// closes it.
void RunCancel(const CRobot& robot, const std::wstring& target) {
    HWND edit = TargetEdit(robot, L"4-target");
    TypeTargetOver(robot, edit, target);
    robot.ClickSheet(kNextId);
    robot.WaitUntil(
        [&] {
            return robot.Page(IDD_PAGE_RUN) != nullptr && !robot.IsSheetButtonEnabled(kBackId) &&
                   robot.IsSheetButtonEnabled(IDCANCEL);
        },
        "the run to be under way");
    robot.ClickSheet(IDCANCEL);
    robot.AnswerBox(ResourceText(IDS_ERR_ABORTED), VK_RETURN);
    HWND page = robot.ShowsPage(IDD_PAGE_RUN, L"9-run-stopped");
    robot.WaitForFocus(GetDlgItem(page, IDC_RUN_RESTART), "the focus on Restart after the stopped run");
    robot.Key(VK_ESCAPE);
}

// lowspace: an archive that claims more space than the disk has: the
// verdict shown; Enter gives the question, whose default No (Enter again)
// keeps the page; Next clicked, the question answered with its Y key: the
// run goes on to the finish page.
void RunLowSpace(const CRobot& robot, const std::wstring& target) {
    HWND edit = TargetEdit(robot, L"4-target");
    TypeTargetOver(robot, edit, target);
    robot.WaitUntil([&] { return IsWindowVisible(robot.PageItem(IDD_PAGE_DIR, IDC_DIR_VERDICT)) != FALSE; },
                    "the low-space verdict");
    robot.Key(VK_RETURN);
    robot.AnswerBox(ResourceText(IDS_ASK_LOW_SPACE), VK_RETURN, L"11-low-space");
    robot.WaitUntil([&] { return robot.Page(IDD_PAGE_DIR) != nullptr && robot.IsSheetButtonEnabled(kNextId); },
                    "the target page after No");
    robot.ClickSheet(kNextId);
    robot.AnswerBox(ResourceText(IDS_ASK_LOW_SPACE), L'Y');
    robot.WaitFor([&] { return robot.Page(IDD_PAGE_FIN); }, "the finish page after Yes");
    robot.ClickSheet(kFinishId);
}

// progress: a large protected archive. From the Enter that answers the
// create question, the screen is watched without asking the wizard to
// draw anything: the run page must replace the question with its status
// line within the limit; while the run goes on, the wizard must answer
// within the limit and its bar must move on screen.
void RunProgress(const CRobot& robot, const std::wstring& target, const std::wstring& password,
                 const std::wstring& report) {
    PassPasswordPage(robot, password, false);
    HWND edit = TargetEdit(robot, L"4-target");
    TypeTargetOver(robot, edit, target);
    robot.Key(VK_RETURN);
    HWND question = robot.WaitForBox(ResourceText(IDS_ASK_CREATE_DIR));
    RECT questionRect{};
    GetWindowRect(question, &questionRect);
    CRunPageWatch watch(robot.Sheet(), questionRect, robot.PicturePath(L"13-run-first-status"),
                        robot.PicturePath(L"14-run-progress"));
    robot.Key(VK_RETURN);
    watch.Start();
    robot.WaitFor([&] { return robot.Page(IDD_PAGE_FIN); }, "the finish page");
    watch.Stop();
    const CRunPageWatch::CResult result = watch.Result();
    if (FILE* file = _wfopen(report.c_str(), L"w"); file != nullptr) {
        std::fprintf(file, "first status on screen after %lld ms, the bar %.0f%% full\n"
                           "longest wait for an answer %lld ms\nbar positions seen %zu\nrun %lld ms\n",
                     static_cast<long long>(result.m_firstPaint.count()), result.m_firstPaintFill * 100,
                     static_cast<long long>(result.m_longestWait.count()), result.m_nBarSteps,
                     static_cast<long long>(result.m_run.count()));
        std::fclose(file);
    }
    result.Check();
    robot.ClickSheet(kFinishId);
}

// damaged: an archive whose payload has one byte flipped: message 200
// before any page, answered with Enter; the wizard ends with exit status 1
// (the caller checks that nothing was written).
void RunDamaged(const CRobot& robot) {
    robot.AnswerBox(ResourceText(IDS_ERR_LOAD_PROJECT), VK_RETURN, L"12-damaged");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: wizard_robot CASE SETUP.EXE PICTURES-FOLDER TARGET [PASSWORD-FILE [REPORT]]\n", stderr);
        return 2;
    }
    // Rectangles in the screen's own pixels at any DPI.
    SetProcessDPIAware();
    const std::wstring which = argv[1];
    std::wstring password;
    if (argc >= 6 && !ReadPassword(argv[5], password)) {
        std::fputs("wizard_robot: cannot read the password file\n", stderr);
        return 2;
    }
    try {
        // The exit status the wizard must end with: 0 finished, 2 cancelled.
        DWORD nExpected = 0;
        const auto run = [&](const std::wstring& suffix, const std::function<void(const CRobot&)>& steps) {
            const CRobot robot(argv[2], argv[3], suffix);
            steps(robot);
            const DWORD code = robot.WaitForExit();
            if (code != nExpected) {
                throw std::runtime_error("the wizard ended with " + std::to_string(code) + ", not " +
                                         std::to_string(nExpected));
            }
        };
        if (which == L"install") {
            run(L"", [&](const CRobot& robot) { RunInstall(robot, argv[4], password); });
        } else if (which == L"pages" || which == L"pages-144") {
            const bool bDetailed = which == L"pages";
            run(bDetailed ? L"" : L"-144", [&](const CRobot& robot) { RunPages(robot, argv[4], password, bDetailed); });
        } else if (which == L"cancel") {
            nExpected = 2;
            run(L"", [&](const CRobot& robot) { RunCancel(robot, argv[4]); });
        } else if (which == L"escape") {
            nExpected = 2;
            for (int nPage = 1; nPage <= 3; ++nPage) {
                run(L"", [&](const CRobot& robot) { RunEscape(robot, password, nPage); });
            }
        } else if (which == L"lowspace") {
            run(L"", [&](const CRobot& robot) { RunLowSpace(robot, argv[4]); });
        } else if (which == L"damaged") {
            nExpected = 1;
            run(L"", [&](const CRobot& robot) { RunDamaged(robot); });
        } else if (which == L"progress" && argc >= 7) {
            run(L"", [&](const CRobot& robot) { RunProgress(robot, argv[4], password, argv[6]); });
        } else {
            std::fputs("wizard_robot: unknown case\n", stderr);
            return 2;
        }
        std::printf("wizard_robot: %s passed\n", Narrow(which).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wizard_robot: %s: %s\n", Narrow(which).c_str(), error.what());
        return 1;
    }
}
