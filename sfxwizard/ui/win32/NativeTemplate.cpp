#include "ui/win32/NativeTemplate.h"

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "ui/DialogWindow.h"

namespace {

// Header fields are 16-bit; a template larger than that is a programming
// error, never input.
WORD Short(int nValue) {
    return static_cast<WORD>(static_cast<std::int16_t>(nValue));
}

// "MS Sans Serif", the font of our templates, is a bitmap font on current
// Windows: it has few sizes and blurs or jumps when a high-DPI screen
// scales the dialog. "MS Shell Dlg" is the system's alias for the same
// design as a TrueType font (Microsoft Sans Serif, or Tahoma), with the same
// metrics, so the dialog units and the layout stay as the template has them.
std::wstring DialogFontName(std::string_view fontName) {
    return fontName == "MS Sans Serif" ? std::wstring(L"MS Shell Dlg") : ToWide(fontName);
}

} // namespace

CNativeTemplate::CNativeTemplate(DWORD nStyle, DWORD nExStyle, int nWidth, int nHeight, std::string_view caption,
                                 std::string_view fontName, int nFontSize) {
    AddDword(nStyle | DS_SETFONT);
    AddDword(nExStyle);
    AddWord(0); // the control count, written as controls are added
    AddWord(0);
    AddWord(0);
    AddWord(Short(nWidth));
    AddWord(Short(nHeight));
    AddWord(0); // no menu
    AddWord(0); // the standard dialog class
    AddText(ToWide(caption));
    AddWord(static_cast<WORD>(nFontSize));
    AddText(DialogFontName(fontName));
}

void CNativeTemplate::Align() {
    if (m_data.size() % 2 != 0) {
        m_data.push_back(0);
    }
}

void CNativeTemplate::AddWord(WORD nValue) {
    m_data.push_back(nValue);
}

void CNativeTemplate::AddDword(DWORD nValue) {
    AddWord(LOWORD(nValue));
    AddWord(HIWORD(nValue));
}

void CNativeTemplate::AddText(std::wstring_view text) {
    for (const wchar_t c : text) {
        m_data.push_back(static_cast<WORD>(c));
    }
    m_data.push_back(0);
}

void CNativeTemplate::AddItemHeader(DWORD nStyle, DWORD nExStyle, int nX, int nY, int nWidth, int nHeight, int nId) {
    Align();
    AddDword(nStyle | WS_CHILD);
    AddDword(nExStyle);
    AddWord(Short(nX));
    AddWord(Short(nY));
    AddWord(Short(nWidth));
    AddWord(Short(nHeight));
    AddWord(static_cast<WORD>(nId)); // IDC_STATIC (-1) becomes 0xFFFF, the usual "no number"
    ++m_nCount;
    m_data[4] = m_nCount;
}

void CNativeTemplate::AddControl(WORD nClassAtom, DWORD nStyle, DWORD nExStyle, int nX, int nY, int nWidth,
                                 int nHeight, int nId, std::string_view text) {
    AddItemHeader(nStyle, nExStyle, nX, nY, nWidth, nHeight, nId);
    AddWord(0xFFFF);
    AddWord(nClassAtom);
    AddText(ToWide(text));
    AddWord(0); // no creation data
}

void CNativeTemplate::AddControl(std::wstring_view className, DWORD nStyle, DWORD nExStyle, int nX, int nY,
                                 int nWidth, int nHeight, int nId, std::string_view text) {
    AddItemHeader(nStyle, nExStyle, nX, nY, nWidth, nHeight, nId);
    AddText(className);
    AddText(ToWide(text));
    AddWord(0);
}

void CNativeTemplate::AddIcon(DWORD nStyle, int nX, int nY, int nWidth, int nHeight, int nId, int nIconId) {
    AddItemHeader(nStyle | SS_ICON, 0, nX, nY, nWidth, nHeight, nId);
    AddWord(0xFFFF);
    AddWord(kStaticClass);
    AddWord(0xFFFF); // the text is a resource number: the icon's
    AddWord(static_cast<WORD>(nIconId));
    AddWord(0);
}

const DLGTEMPLATE* CNativeTemplate::Get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(m_data.data());
}

DWORD NativeControlStyle(const CDialogWindow& window, int nId) {
    const CControl* pControl = window.GetItem(nId);
    if (pControl == nullptr) {
        return 0;
    }
    namespace S = ControlStyle;
    DWORD nStyle = WS_CHILD;
    // The system's style constants are signed; the bits are what count.
    const auto set = [&nStyle, pControl](std::uint32_t nBit, long nNative) {
        if (nBit == S::None || pControl->HasStyle(nBit)) {
            nStyle |= static_cast<DWORD>(nNative);
        }
    };
    if (pControl->IsVisible()) {
        nStyle |= WS_VISIBLE;
    }
    set(S::Disabled, WS_DISABLED);
    set(S::TabStop, WS_TABSTOP);
    set(S::Group, WS_GROUP);
    switch (pControl->GetKind()) {
    case EControlKind::Static:
        set(S::AlignRight, SS_RIGHT);
        set(S::AlignCentre, SS_CENTER);
        set(S::VCentre, SS_CENTERIMAGE);
        set(S::PathEllipsis, SS_PATHELLIPSIS);
        // Numbered statics show data (file names, messages): an '&' in them
        // is a character, not a mnemonic. Fixed labels keep their mnemonics.
        if (nId != IDC_STATIC) {
            set(S::None, SS_NOPREFIX);
        }
        break;
    case EControlKind::Edit:
        set(S::MultiLine, ES_MULTILINE | ES_AUTOVSCROLL);
        set(S::AutoHScroll, ES_AUTOHSCROLL);
        set(S::ReadOnly, ES_READONLY);
        set(S::Password, ES_PASSWORD);
        set(S::VScroll, WS_VSCROLL);
        break;
    case EControlKind::PushButton:
        set(S::DefPushButton, BS_DEFPUSHBUTTON);
        break;
    // Check boxes do not change by themselves: the click goes to our layer,
    // which checks them and tells us. Radio buttons are automatic, as the
    // dialog manager moves the choice with the arrow keys only in such a
    // group; the layer, told of the click, checks the same one and clears
    // the others, as such a button does (and both refuse clicks alike: the
    // window is disabled while another is modal).
    case EControlKind::CheckBox:
        set(S::None, BS_CHECKBOX);
        break;
    case EControlKind::RadioButton:
        set(S::None, BS_AUTORADIOBUTTON);
        break;
    case EControlKind::GroupBox:
        set(S::None, BS_GROUPBOX);
        break;
    case EControlKind::ProgressBar:
    case EControlKind::Icon:
        break;
    }
    return nStyle;
}

CNativeTemplate BuildNativeTemplate(const CDialogWindow& window, DWORD nStyle, DWORD nExStyle) {
    const CDialogTemplate& source = window.GetTemplate();
    CNativeTemplate native(nStyle, nExStyle, source.m_nWidth + kRoundingSlack, source.m_nHeight + kRoundingSlack,
                           source.m_strCaption, source.m_strFontName, source.m_nFontSize);
    for (const CControl& control : window.GetControls()) {
        const CControlTemplate& place = control.GetTemplate();
        const int nId = control.GetId();
        const DWORD nControlStyle = NativeControlStyle(window, nId);
        // A sunken edge, as edits and progress bars have on a current desktop.
        const DWORD nEdge = control.HasStyle(ControlStyle::Border) ? WS_EX_CLIENTEDGE : 0;
        switch (control.GetKind()) {
        case EControlKind::ProgressBar:
            native.AddControl(PROGRESS_CLASSW, nControlStyle, nEdge, place.m_nX, place.m_nY, place.m_nWidth,
                              place.m_nHeight, nId, "");
            break;
        case EControlKind::Icon:
            native.AddIcon(nControlStyle, place.m_nX, place.m_nY, place.m_nWidth, place.m_nHeight, nId,
                           place.m_nIconId);
            break;
        default: {
            const EControlKind kind = control.GetKind();
            const WORD nClass = kind == EControlKind::Static ? kStaticClass
                                : kind == EControlKind::Edit ? kEditClass
                                                             : kButtonClass;
            native.AddControl(nClass, nControlStyle, nEdge, place.m_nX, place.m_nY, place.m_nWidth, place.m_nHeight,
                              nId, control.GetText());
            break;
        }
        }
    }
    return native;
}
