/*
 * Builds a text report of controls that stick out of the area meant for them, comparing window
 * rectangles in screen pixels. FindClippedControls turns each client area into screen coordinates
 * with ClientOnScreen, tests containment with Inside and formats rectangles with Describe. When
 * the window is itself a child, it is also checked against its parent's client area and against
 * its visible siblings.
 */
#include "LayoutCheck.h"

#include <vector>

namespace {

// GetClientRect puts the top left at 0,0, so both corners are mapped to screen pixels to compare
// with GetWindowRect results.
RECT ClientOnScreen(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Edges count as inside, so a control whose right edge equals the client's right edge (both 300,
// say) passes.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& rc) {
    return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom) + ")";
}

} // namespace

std::string FindClippedControls(HWND hwnd) {
    std::string found;
    const RECT client = ClientOnScreen(hwnd);
    if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
        const RECT parent = ClientOnScreen(GetParent(hwnd));
        RECT own{};
        GetWindowRect(hwnd, &own);
        if (!Inside(own, parent)) {
            found += "window " + std::to_string(GetDlgCtrlID(hwnd)) + " at " + Describe(own) +
                     " outside its parent's client area " + Describe(parent) + "\n";
        }
        for (HWND sibling = GetWindow(GetParent(hwnd), GW_CHILD); sibling != nullptr;
             sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            RECT other{};
            RECT overlap{};
            // IntersectRect treats right and bottom as exclusive, so siblings that only touch (own
            // right 100, other left 100) do not count as overlapping.
            if (sibling != hwnd && IsWindowVisible(sibling) != FALSE && GetWindowRect(sibling, &other) != FALSE &&
                IntersectRect(&overlap, &own, &other) != FALSE) {
                found += "window " + std::to_string(GetDlgCtrlID(hwnd)) + " at " + Describe(own) + " overlaps " +
                         std::to_string(static_cast<short>(GetDlgCtrlID(sibling))) + " at " + Describe(other) + "\n";
            }
        }
    }
    std::vector<HWND> children;
    // Every child is gathered first and then checked; hidden ones are skipped below.
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    for (HWND child : children) {
        if (IsWindowVisible(child) == FALSE) {
            continue;
        }
        RECT rc{};
        GetWindowRect(child, &rc);
        if (!Inside(rc, client)) {
            found += "control " + std::to_string(static_cast<short>(GetDlgCtrlID(child))) + " at " + Describe(rc) +
                     " outside " + Describe(client) + "\n";
        }
    }
    return found;
}
