#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/win32/Win32Ui.h"

class CDialogWindow;

// An in-memory dialog template (the DLGTEMPLATE layout that
// CreateDialogIndirectParam reads), written control by control. Positions
// are dialog units of the template's font, so the dialog manager places
// every control where our templates put it, at any DPI.
class CNativeTemplate {
public:
    CNativeTemplate(DWORD nStyle, DWORD nExStyle, int nWidth, int nHeight, std::string_view caption,
                    std::string_view fontName, int nFontSize);

    // A control of a predefined class (0x0080 button, 0x0081 edit,
    // 0x0082 static).
    void AddControl(WORD nClassAtom, DWORD nStyle, DWORD nExStyle, int nX, int nY, int nWidth, int nHeight, int nId,
                    std::string_view text);
    // A control of a class named by text (the progress bar).
    void AddControl(std::wstring_view className, DWORD nStyle, DWORD nExStyle, int nX, int nY, int nWidth,
                    int nHeight, int nId, std::string_view text);
    // A static that shows icon resource nIconId of the module.
    void AddIcon(DWORD nStyle, int nX, int nY, int nWidth, int nHeight, int nId, int nIconId);

    [[nodiscard]] const DLGTEMPLATE* Get() const;

private:
    void Align();
    void AddWord(WORD nValue);
    void AddDword(DWORD nValue);
    void AddText(std::wstring_view text);
    void AddItemHeader(DWORD nStyle, DWORD nExStyle, int nX, int nY, int nWidth, int nHeight, int nId);

    // WORDs, so that the whole template is WORD-aligned as required.
    std::vector<WORD> m_data;
    WORD m_nCount = 0;
};

// Atoms of the predefined control classes in a dialog template.
inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;

// Dialog units added to the width and height of every window we make from
// a template: the dialog manager rounds each control's position and size to
// pixels on their own, so a control that ends at the template's edge may
// end a pixel beyond the window's client area, its border cut.
inline constexpr int kRoundingSlack = 1;

// The template of one of our windows: every live control of it (those the
// page destroyed are left out) with its current text, visibility and
// enabled state, in a window kRoundingSlack units larger than the template.
// nStyle/nExStyle are the dialog's own (a child page, a modal dialog).
[[nodiscard]] CNativeTemplate BuildNativeTemplate(const CDialogWindow& window, DWORD nStyle, DWORD nExStyle);

// The native window styles for our control style bits, for one control kind.
[[nodiscard]] DWORD NativeControlStyle(const CDialogWindow& window, int nId);
