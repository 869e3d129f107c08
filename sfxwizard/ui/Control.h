#pragma once

#include <cstdint>
#include <string>

#include "resources/DialogTemplate.h"

// What changed on a control; front-ends use it to redraw only what is needed.
enum class EControlChange {
    Text,      // GetText
    State,     // visible, enabled, checked or style bits
    Progress,  // range or position
    Focus,     // the window's focus moved to (or onto) this control
    Destroyed, // the control is gone; its id no longer resolves
};

// The live state of one control of a window, instantiated from its template.
// Read by pages and front-ends; changed only through CDialogWindow, which
// tells the front-end about every change.
class CControl {
public:
    explicit CControl(const CControlTemplate& source);

    [[nodiscard]] const CControlTemplate& GetTemplate() const { return *m_pTemplate; }
    [[nodiscard]] int GetId() const { return m_pTemplate->m_nId; }
    [[nodiscard]] EControlKind GetKind() const { return m_pTemplate->m_eKind; }
    [[nodiscard]] const std::string& GetText() const { return m_strText; }
    [[nodiscard]] std::uint32_t GetStyle() const { return m_nStyle; }
    [[nodiscard]] bool HasStyle(std::uint32_t nStyle) const { return (m_nStyle & nStyle) == nStyle; }
    [[nodiscard]] bool IsVisible() const { return !HasStyle(ControlStyle::Hidden); }
    [[nodiscard]] bool IsEnabled() const { return !HasStyle(ControlStyle::Disabled); }
    [[nodiscard]] bool IsChecked() const { return m_bChecked; }
    [[nodiscard]] int GetProgressLower() const { return m_nProgressLower; }
    [[nodiscard]] int GetProgressUpper() const { return m_nProgressUpper; }
    [[nodiscard]] int GetProgressPos() const { return m_nProgressPos; }

    // Whether a user can act on it now: visible, enabled, and a kind that
    // takes input (a button, check box, radio button or writable edit).
    [[nodiscard]] bool TakesInput() const;

private:
    friend class CDialogWindow;

    const CControlTemplate* m_pTemplate;
    std::string m_strText;
    std::uint32_t m_nStyle;
    bool m_bChecked = false;
    int m_nProgressLower = 0;
    int m_nProgressUpper = 100;
    int m_nProgressPos = 0;
};
