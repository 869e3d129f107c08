/*
 * Drives the keyboard and pointer through SendInput as a user would. Keys become INPUT records
 * carrying a virtual key and its scan code, or Unicode characters for text that no plain key
 * makes. Each step hands its whole sequence to Send, which throws when the system takes fewer
 * events than it was given. Pointer moves use the absolute coordinates of the primary screen, and
 * MoveTo waits until the cursor really stands on the target before a click or drag goes on.
 */
#include "SyntheticInput.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

INPUT KeyInput(WORD nVirtualKey, bool bUp) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = nVirtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(nVirtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT UnicodeInput(wchar_t c, bool bUp) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0, so a character can be
    // typed whatever the keyboard layout.
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (bUp ? KEYEVENTF_KEYUP : 0);
    return input;
}

void Send(std::vector<INPUT>& inputs) {
    // SendInput returns how many events it inserted, and the events of one call are not
    // interleaved with other input.
    const UINT nSent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (nSent != inputs.size()) {
        throw std::runtime_error("the system took " + std::to_string(nSent) + " of " +
                                 std::to_string(inputs.size()) + " input events");
    }
}

// The key with its modifiers around it, appended to `inputs`.
void AddKey(std::vector<INPUT>& inputs, WORD nVirtualKey, unsigned nModifiers) {
    // Modifiers go down in the order Shift, Ctrl, Alt and come up in reverse: Shift and Alt with F
    // gives Shift down, Alt down, F down, F up, Alt up, Shift up.
    const std::pair<unsigned, WORD> modifiers[] = {{kShift, VK_SHIFT}, {kControl, VK_CONTROL}, {kAlt, VK_MENU}};
    for (const auto& [nBit, nKey] : modifiers) {
        if ((nModifiers & nBit) != 0) {
            inputs.push_back(KeyInput(nKey, false));
        }
    }
    inputs.push_back(KeyInput(nVirtualKey, false));
    inputs.push_back(KeyInput(nVirtualKey, true));
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        if ((nModifiers & it->first) != 0) {
            inputs.push_back(KeyInput(it->second, true));
        }
    }
}

INPUT MouseInput(DWORD nFlags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = nFlags;
    return input;
}

// The pointer to a point of the primary screen, in the absolute
// coordinates that SendInput takes (0 to 65535 across the screen).
INPUT MoveInput(POINT to) {
    INPUT input = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
    const int nWidth = GetSystemMetrics(SM_CXSCREEN);
    const int nHeight = GetSystemMetrics(SM_CYSCREEN);
    // Dividing by the size minus one maps the last pixel to 65535: on a screen 1920 wide, x 960
    // becomes 960 * 65535 / 1919, which MulDiv rounds to 32785.
    input.mi.dx = MulDiv(to.x, 65535, nWidth - 1);
    input.mi.dy = MulDiv(to.y, 65535, nHeight - 1);
    return input;
}

void MoveTo(POINT to) {
    std::vector<INPUT> inputs{MoveInput(to)};
    Send(inputs);
    POINT at{};
    // The system moves the pointer as it takes the input; the position is
    // checked so that a click never lands somewhere else.
    for (int i = 0; i < 200; ++i) {
        // Polls up to 200 times at 5 ms, about a second, before giving up.
        if (GetCursorPos(&at) != FALSE && at.x == to.x && at.y == to.y) {
            return;
        }
        Sleep(5);
    }
    throw std::runtime_error("the pointer went to " + std::to_string(at.x) + "," + std::to_string(at.y) +
                             " instead of " + std::to_string(to.x) + "," + std::to_string(to.y));
}

} // namespace

void PressKey(WORD nVirtualKey, unsigned nModifiers) {
    std::vector<INPUT> inputs;
    AddKey(inputs, nVirtualKey, nModifiers);
    Send(inputs);
}

void PressMnemonic(wchar_t letter) {
    const SHORT nScan = VkKeyScanW(letter);
    if (nScan == -1) {
        throw std::runtime_error("no key makes the mnemonic's letter");
    }
    // The low byte of VkKeyScanW is the virtual key; its shift state is dropped, since the
    // mnemonic is pressed with Alt alone.
    PressKey(LOBYTE(nScan), kAlt);
}

void TypeText(std::wstring_view text) {
    std::vector<INPUT> inputs;
    for (const wchar_t c : text) {
        const SHORT nScan = VkKeyScanW(c);
        // Only keys that need nothing but Shift: Ctrl or Alt with a key
        // would be a command, not a character.
        if (nScan != -1 && (HIBYTE(nScan) & ~1u) == 0) {
            // Bit 1 of the high byte means Shift, so a character whose scan result is 0x0141 goes
            // as key 0x41 with Shift.
            AddKey(inputs, LOBYTE(nScan), (HIBYTE(nScan) & 1u) != 0 ? kShift : kNoModifier);
        } else {
            // Characters with no key, or needing Ctrl or Alt (high byte 6, say), go as a Unicode
            // down and up.
            inputs.push_back(UnicodeInput(c, false));
            inputs.push_back(UnicodeInput(c, true));
        }
    }
    Send(inputs);
}

void ClickWindow(HWND hwnd) {
    RECT rc{};
    if (hwnd == nullptr || GetWindowRect(hwnd, &rc) == FALSE) {
        throw std::runtime_error("the window to click is not there");
    }
    // Clicks the middle of the window rectangle, frame included: 100,50 to 300,150 gives 200,100.
    MoveTo(POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    std::vector<INPUT> inputs{MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)};
    Send(inputs);
}

void Drag(POINT from, POINT to) {
    MoveTo(from);
    std::vector<INPUT> down{MouseInput(MOUSEEVENTF_LEFTDOWN)};
    Send(down);
    constexpr int kSteps = 8;
    // Eight moves 10 ms apart let the target see the pointer travel: from x 100 to 180 it steps
    // 110, 120 and so on up to 180.
    for (int i = 1; i <= kSteps; ++i) {
        std::vector<INPUT> step{MoveInput(
            POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps})};
        Send(step);
        Sleep(10);
    }
    // MoveTo checks that the pointer really stands at the end before the button is released.
    MoveTo(to);
    std::vector<INPUT> up{MouseInput(MOUSEEVENTF_LEFTUP)};
    Send(up);
}
