// Drives a packed setup.exe through its windows, the way a person would:
// it finds the wizard's windows, reads their texts, types into edits,
// clicks buttons and answers message boxes, all through window messages.
// It waits for windows and states by polling them (never by sleeping for a
// guessed time) and fails with a message when one does not come in time.
//
//   wizard_robot.exe CASE SETUP.EXE PICTURES-FOLDER TARGET [PASSWORD]
//
// CASE: install (wrong then right password, licence, a new target folder,
// finish with the auto-run), overwrite (Yes, then Yes to All), cancel
// (Cancel during the run), escape (the Escape key on a page), damaged (a
// payload with a flipped byte: message 200 at start-up). The tree that was written is checked by the caller.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Screenshot.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

constexpr int kBackId = 0x3023;
constexpr int kNextId = 0x3024;
constexpr int kFinishId = 0x3025;
constexpr auto kTimeout = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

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

class CRobot {
public:
    CRobot(const std::wstring& setup, std::wstring pictures) : m_pictures(std::move(pictures)) {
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
    HWND WaitFor(const std::function<HWND()>& found, const std::string& what) {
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
    void WaitUntil(const std::function<bool()>& condition, const std::string& what) {
        WaitFor([&]() -> HWND { return condition() ? HWND_BOTTOM : nullptr; }, what);
    }

    // The visible top-level windows of the wizard's process.
    std::vector<HWND> TopWindows() const {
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
    HWND Sheet() const {
        for (HWND hwnd : TopWindows()) {
            if (GetDlgItem(hwnd, kNextId) != nullptr) {
                return hwnd;
            }
        }
        return nullptr;
    }
    // The page with this template number, when it is the one shown.
    HWND Page(int nTemplate) const {
        HWND sheet = Sheet();
        HWND page = sheet != nullptr ? GetDlgItem(sheet, nTemplate) : nullptr;
        return page != nullptr && IsWindowVisible(page) != FALSE ? page : nullptr;
    }
    // The overwrite prompt: the window with the question's text 1025.
    HWND OverwritePrompt() const {
        for (HWND hwnd : TopWindows()) {
            if (GetDlgItem(hwnd, IDC_OVW_TEXT) != nullptr) {
                return hwnd;
            }
        }
        return nullptr;
    }
    // A message box whose text holds `text`.
    HWND MessageBoxWith(const std::wstring& text) const {
        for (HWND hwnd : TopWindows()) {
            if (hwnd != Sheet() && GetDlgItem(hwnd, IDC_OVW_TEXT) == nullptr &&
                BoxText(hwnd).find(text) != std::wstring::npos) {
                return hwnd;
            }
        }
        return nullptr;
    }
    static std::wstring Text(HWND hwnd) {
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

    // Typing: the whole text of the edit replaced, as a paste would.
    static void Type(HWND edit, const std::wstring& text) {
        DWORD_PTR result = 0;
        if (edit == nullptr || SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                                   SMTO_ABORTIFHUNG, 5000, &result) == 0) {
            throw std::runtime_error("cannot type into the edit");
        }
    }
    // A click, posted: what it starts (a run, a message box) may take long.
    static void Click(HWND button) {
        if (button == nullptr) {
            throw std::runtime_error("the button to click is not there");
        }
        if (IsWindowVisible(button) == FALSE || IsWindowEnabled(button) == FALSE) {
            throw std::runtime_error("the button to click (" + std::to_string(GetDlgCtrlID(button)) +
                                     ") is hidden or disabled");
        }
        PostMessageW(button, BM_CLICK, 0, 0);
    }
    // A wizard button, once it is enabled (the wizard posts its buttons).
    // A key pressed and released in the window that has the wizard's focus.
    void PressKey(WPARAM nKey) {
        HWND focus = Focus();
        PostMessageW(focus, WM_KEYDOWN, nKey, 1);
        PostMessageW(focus, WM_KEYUP, nKey, 1 | (1u << 30) | (1u << 31));
    }
    // A mnemonic, Alt and the letter, typed where the wizard's focus is.
    void PressMnemonic(wchar_t letter) {
        PostMessageW(Focus(), WM_SYSCHAR, letter, 1 | (1u << 29));
    }
    // The window that has the wizard's keyboard focus.
    HWND Focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (GetGUIThreadInfo(m_process.dwThreadId, &info) == FALSE || info.hwndFocus == nullptr) {
            throw std::runtime_error("no window of the wizard has the focus");
        }
        return info.hwndFocus;
    }
    void ClickSheet(int nId) {
        WaitUntil([&] { return IsSheetButtonEnabled(nId); }, "wizard button " + std::to_string(nId));
        Click(GetDlgItem(Sheet(), nId));
    }
    static bool IsEnabled(HWND parent, int nId) {
        HWND hwnd = GetDlgItem(parent, nId);
        return hwnd != nullptr && IsWindowVisible(hwnd) != FALSE && IsWindowEnabled(hwnd) != FALSE;
    }
    bool IsSheetButtonEnabled(int nId) const { return IsEnabled(Sheet(), nId); }

    // Answers the message box that holds `text` with the button `nAnswer`.
    void Answer(const std::wstring& text, int nAnswer, const wchar_t* pszPicture = nullptr) {
        HWND box = WaitFor([&] { return MessageBoxWith(text); }, "the message box \"" + Narrow(text) + "\"");
        if (pszPicture != nullptr) {
            Picture(box, pszPicture);
        }
        Click(GetDlgItem(box, nAnswer));
        WaitUntil([&] { return IsWindow(box) == FALSE || IsWindowVisible(box) == FALSE; },
                  "the message box to close");
    }

    // A picture once the window has drawn itself: repainted now, and taken
    // when two pictures in a row are the same.
    void Picture(HWND hwnd, const std::wstring& name) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DWORD_PTR result = 0;
        SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        std::vector<std::uint8_t> previous;
        WaitUntil(
            [&] {
                std::vector<std::uint8_t> current = TakeWindowPicture(hwnd);
                const bool bStable = !current.empty() && current == previous;
                previous = std::move(current);
                return bStable;
            },
            "a steady picture of " + Narrow(name));
        SaveWindowPicture(previous, m_pictures + L"\\" + name + L".png");
    }
    void PicturePage(int nTemplate, const std::wstring& name) {
        WaitFor([&] { return Page(nTemplate); }, "page " + std::to_string(nTemplate));
        Picture(Sheet(), name);
    }

    DWORD WaitForExit() {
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
};

// Password (wrong, then right), licence, a target folder that does not
// exist yet and the question to create it, the run, the finish page with
// its auto-run file checked.
void RunInstall(CRobot& robot, const std::wstring& target, const std::wstring& password) {
    robot.PicturePage(IDD_PAGE_PWD, L"1-password");
    CRobot::Type(GetDlgItem(robot.Page(IDD_PAGE_PWD), IDC_PWD_PASSWORD), L"not the password");
    robot.ClickSheet(kNextId);
    robot.Answer(ResourceText(IDS_ERR_WRONG_PASSWORD), IDOK, L"2-wrong-password");
    CRobot::Type(GetDlgItem(robot.Page(IDD_PAGE_PWD), IDC_PWD_PASSWORD), password);
    robot.ClickSheet(kNextId);

    robot.PicturePage(IDD_PAGE_LIC, L"3-licence");
    if (robot.IsSheetButtonEnabled(kNextId)) {
        throw std::runtime_error("Next is enabled before the licence is accepted");
    }
    CRobot::Click(GetDlgItem(robot.Page(IDD_PAGE_LIC), IDC_LIC_ACCEPT));
    robot.WaitUntil([&] { return robot.IsSheetButtonEnabled(kNextId); }, "Next after accepting the licence");
    robot.ClickSheet(kNextId);

    robot.PicturePage(IDD_PAGE_DIR, L"4-target");
    CRobot::Type(GetDlgItem(robot.Page(IDD_PAGE_DIR), IDC_DIR_TARGET), target);
    robot.WaitUntil([&] { return robot.IsSheetButtonEnabled(kNextId); }, "Next with the typed folder");
    robot.ClickSheet(kNextId);
    robot.Answer(ResourceText(IDS_ASK_CREATE_DIR), IDYES, L"5-create-question");

    robot.PicturePage(IDD_PAGE_FIN, L"6-finish");
    HWND autoRun = GetDlgItem(robot.Page(IDD_PAGE_FIN), IDC_FIN_AUTORUN);
    if (IsWindowVisible(autoRun) == FALSE ||
        SendMessageW(autoRun, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        throw std::runtime_error("the auto-run offer is not shown checked");
    }
    if (robot.IsSheetButtonEnabled(kBackId) || robot.IsSheetButtonEnabled(IDCANCEL)) {
        throw std::runtime_error("Back or Cancel is enabled on the finish page");
    }
    // The close box (the system menu's Close) only beeps here. Sent, so that
    // it has been handled when the call returns; the next message finds the
    // wizard still there, or gone if the close was taken.
    HWND sheet = robot.Sheet();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_ABORTIFHUNG, 5000, &result);
    SendMessageTimeoutW(sheet, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    if (robot.Page(IDD_PAGE_FIN) == nullptr) {
        throw std::runtime_error("the close box ended the wizard on the finish page");
    }
    robot.ClickSheet(kFinishId);
}

// The overwrite and cancel cases: the target typed on its page.
void WaitForTargetPage(CRobot& robot, const std::wstring& target) {
    robot.WaitFor([&] { return robot.Page(IDD_PAGE_DIR); }, "the target page");
    CRobot::Type(GetDlgItem(robot.Page(IDD_PAGE_DIR), IDC_DIR_TARGET), target);
    robot.WaitUntil([&] { return robot.IsSheetButtonEnabled(kNextId); }, "Next with the typed folder");
}

// A target folder that holds older copies: the first prompt moved by the
// user and answered Yes; the second opens where the first was left and is
// answered Yes to All.
void RunOverwrite(CRobot& robot, const std::wstring& target) {
    WaitForTargetPage(robot, target);
    robot.ClickSheet(kNextId);
    HWND first = robot.WaitFor([&] { return robot.OverwritePrompt(); }, "the first overwrite prompt");
    constexpr int kLeft = 31;
    constexpr int kTop = 47;
    SetWindowPos(first, nullptr, kLeft, kTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    robot.WaitUntil(
        [&] {
            RECT rc{};
            return GetWindowRect(first, &rc) != FALSE && rc.left == kLeft && rc.top == kTop;
        },
        "the first prompt to move");
    CRobot::Click(GetDlgItem(first, IDYES));
    HWND second = robot.WaitFor(
        [&] {
            HWND prompt = robot.OverwritePrompt();
            return prompt != first ? prompt : nullptr;
        },
        "the second overwrite prompt");
    RECT rc{};
    GetWindowRect(second, &rc);
    if (rc.left != kLeft || rc.top != kTop) {
        throw std::runtime_error("the second prompt did not open where the first was left");
    }
    robot.Picture(second, L"7-overwrite");
    CRobot::Click(GetDlgItem(second, IDC_OVW_YES_TO_ALL));
    robot.WaitFor([&] { return robot.Page(IDD_PAGE_FIN); }, "the finish page");
    robot.ClickSheet(kFinishId);
}

// Cancel while the run is under way: message 207, the wizard stays open on
// the run page with Restart; a second Cancel closes it.
void RunCancel(CRobot& robot, const std::wstring& target) {
    WaitForTargetPage(robot, target);
    robot.ClickSheet(kNextId);
    robot.WaitUntil(
        [&] {
            return robot.Page(IDD_PAGE_RUN) != nullptr && !robot.IsSheetButtonEnabled(kBackId) &&
                   robot.IsSheetButtonEnabled(IDCANCEL);
        },
        "the run to be under way");
    robot.ClickSheet(IDCANCEL);
    robot.Answer(ResourceText(IDS_ERR_ABORTED), IDOK, L"8-aborted");
    robot.PicturePage(IDD_PAGE_RUN, L"9-run-stopped");
    if (!CRobot::IsEnabled(robot.Page(IDD_PAGE_RUN), IDC_RUN_RESTART)) {
        throw std::runtime_error("Restart is not offered after the stopped run");
    }
    robot.ClickSheet(IDCANCEL);
}

// The Escape key on a page, pressed where the focus is (the target's edit):
// a close request, which ends the wizard outside a run.
void RunEscape(CRobot& robot, const std::wstring& target) {
    WaitForTargetPage(robot, target);
    robot.PressKey(VK_ESCAPE);
}

// The keyboard on the target page: Tab from the folder's edit to Browse,
// the label's mnemonic back to the edit, Browse's mnemonic opening the
// folder chooser, whose OK puts the folder it shows into the edit; then
// Escape. The chooser is asked to open on the nearest existing folder of
// the typed one (the parent here); Wine's opens on the drive, so any folder
// on the typed path counts as the chooser's answer.
void RunKeyboard(CRobot& robot, const std::wstring& target) {
    WaitForTargetPage(robot, target);
    HWND page = robot.Page(IDD_PAGE_DIR);
    HWND edit = GetDlgItem(page, IDC_DIR_TARGET);
    HWND browse = GetDlgItem(page, IDC_DIR_BROWSE);
    robot.WaitUntil([&] { return robot.Focus() == edit; }, "the focus on the folder's edit");
    robot.PressKey(VK_TAB);
    robot.WaitUntil([&] { return robot.Focus() == browse; }, "Tab to move the focus to Browse");
    robot.PressMnemonic(L'd');
    robot.WaitUntil([&] { return robot.Focus() == edit; }, "Alt+D to move the focus to the folder's edit");
    robot.PressMnemonic(L'w');
    HWND chooser = robot.WaitFor([&] { return robot.MessageBoxWith(ResourceText(IDS_BROWSE_TITLE)); },
                                 "the folder chooser after Alt+W");
    robot.Picture(chooser, L"10-folder-chooser");
    CRobot::Click(GetDlgItem(chooser, IDOK));
    robot.WaitUntil([&] { return IsWindow(chooser) == FALSE || IsWindowVisible(chooser) == FALSE; },
                    "the folder chooser to close");
    std::wstring chosen;
    try {
        robot.WaitUntil(
            [&] {
                chosen = CRobot::Text(edit);
                if (chosen.empty() || chosen == target) {
                    return false;
                }
                std::wstring folder = chosen.back() == L'\\' ? chosen : chosen + L'\\';
                return folder.size() <= target.size() &&
                       CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), target.c_str(),
                                            static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
            },
            "a folder on the typed path in the edit");
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + " (it holds " + Narrow(chosen) + ")");
    }
    robot.PressKey(VK_ESCAPE);
}

// An archive that claims more space than the disk has: the verdict shown,
// the question answered No (the wizard stays on the target page), then Yes
// (the run goes on to the finish page).
void RunLowSpace(CRobot& robot, const std::wstring& target) {
    WaitForTargetPage(robot, target);
    robot.WaitUntil(
        [&] { return IsWindowVisible(GetDlgItem(robot.Page(IDD_PAGE_DIR), IDC_DIR_VERDICT)) != FALSE; },
        "the low-space verdict");
    robot.ClickSheet(kNextId);
    robot.Answer(ResourceText(IDS_ASK_LOW_SPACE), IDNO, L"11-low-space");
    robot.WaitUntil([&] { return robot.Page(IDD_PAGE_DIR) != nullptr && robot.IsSheetButtonEnabled(kNextId); },
                    "the target page after No");
    robot.ClickSheet(kNextId);
    robot.Answer(ResourceText(IDS_ASK_LOW_SPACE), IDYES);
    robot.WaitFor([&] { return robot.Page(IDD_PAGE_FIN); }, "the finish page after Yes");
    robot.ClickSheet(kFinishId);
}

// An archive whose payload has one byte flipped: message 200 before any
// page, and the wizard ends with exit status 1 (the caller checks that
// nothing was written).
void RunDamaged(CRobot& robot) {
    robot.Answer(ResourceText(IDS_ERR_LOAD_PROJECT), IDOK, L"12-damaged");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: wizard_robot CASE SETUP.EXE PICTURES-FOLDER TARGET [PASSWORD]\n", stderr);
        return 2;
    }
    const std::wstring which = argv[1];
    try {
        CRobot robot(argv[2], argv[3]);
        // The exit status the wizard must end with: 0 finished, 2 cancelled.
        DWORD nExpected = 0;
        if (which == L"install" && argc >= 6) {
            RunInstall(robot, argv[4], argv[5]);
        } else if (which == L"overwrite") {
            RunOverwrite(robot, argv[4]);
        } else if (which == L"cancel") {
            RunCancel(robot, argv[4]);
            nExpected = 2;
        } else if (which == L"escape") {
            RunEscape(robot, argv[4]);
            nExpected = 2;
        } else if (which == L"lowspace") {
            RunLowSpace(robot, argv[4]);
        } else if (which == L"keyboard") {
            RunKeyboard(robot, argv[4]);
            nExpected = 2;
        } else if (which == L"damaged") {
            RunDamaged(robot);
            nExpected = 1;
        } else {
            std::fputs("wizard_robot: unknown case\n", stderr);
            return 2;
        }
        const DWORD code = robot.WaitForExit();
        if (code != nExpected) {
            throw std::runtime_error("the wizard ended with " + std::to_string(code) + ", not " +
                                     std::to_string(nExpected));
        }
        std::printf("wizard_robot: %s passed (the wizard ended with %lu)\n", Narrow(which).c_str(), code);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wizard_robot: %s: %s\n", Narrow(which).c_str(), error.what());
        return 1;
    }
}
