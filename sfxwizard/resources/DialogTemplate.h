#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A dialog template is pure data: what a window holds, where, and how each
// control behaves. Pages instantiate windows from it and every front-end
// draws from it, so nothing here knows about drawing.

enum class EControlKind {
    Static,       // text label
    Edit,         // text field (single or multi-line)
    PushButton,
    CheckBox,     // toggles itself when clicked
    RadioButton,  // checks itself and unchecks the rest of its group when clicked
    ProgressBar,
    Icon,         // shows the icon m_nIconId
    GroupBox,
};

// Style bits of a control. Alignment is left unless AlignRight or AlignCentre
// is set.
namespace ControlStyle {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Hidden = 1u << 0;
inline constexpr std::uint32_t Disabled = 1u << 1;
inline constexpr std::uint32_t ReadOnly = 1u << 2;
inline constexpr std::uint32_t MultiLine = 1u << 3;
inline constexpr std::uint32_t Password = 1u << 4;      // typed characters shown masked
inline constexpr std::uint32_t Group = 1u << 5;         // starts a group (radio buttons, tab navigation)
inline constexpr std::uint32_t TabStop = 1u << 6;
inline constexpr std::uint32_t AlignRight = 1u << 7;
inline constexpr std::uint32_t AlignCentre = 1u << 8;
inline constexpr std::uint32_t VCentre = 1u << 9;       // text centred vertically
inline constexpr std::uint32_t PathEllipsis = 1u << 10; // long text shortened in its middle
inline constexpr std::uint32_t VScroll = 1u << 11;
inline constexpr std::uint32_t Border = 1u << 12;
inline constexpr std::uint32_t DefPushButton = 1u << 13; // pressed by Enter
inline constexpr std::uint32_t AutoHScroll = 1u << 14;  // single-line edit scrolls while typing
// Choosing it (clicking the button, checking the box) overwrites or deletes
// the user's files; set by the page. A front-end that reads answers from a
// script never takes such a choice from an empty answer.
inline constexpr std::uint32_t Destructive = 1u << 15;
} // namespace ControlStyle

// One control. Position and size are in dialog units of the template's font.
struct CControlTemplate {
    int m_nId = -1; // IDC_STATIC (-1) for a control without a number
    EControlKind m_eKind = EControlKind::Static;
    std::string_view m_strText;
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::uint32_t m_nStyle = ControlStyle::None;
    int m_nIconId = 0; // icon controls only
};

// One dialog: controls in template order, which is also the tab order.
struct CDialogTemplate {
    int m_nId = 0;
    std::string_view m_strCaption;
    int m_nWidth = 0;  // dialog units
    int m_nHeight = 0; // dialog units
    std::string_view m_strFontName;
    int m_nFontSize = 0; // points
    std::span<const CControlTemplate> m_controls;

    // The first control with this number, or nullptr.
    [[nodiscard]] const CControlTemplate* FindControl(int nId) const;
};

// The template with this number, or nullptr when there is none.
[[nodiscard]] const CDialogTemplate* FindDialogTemplate(int nId);

// Every template of the program, in number order.
[[nodiscard]] std::span<const CDialogTemplate* const> AllDialogTemplates();
