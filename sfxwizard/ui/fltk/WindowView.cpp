#include "ui/fltk/WindowView.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "resources/ResourceIds.h"
#include "ui/DialogWindow.h"
#include "ui/fltk/FlDraw.h"
#include "ui/fltk/Icons.h"
#include "ui/fltk/LabelText.h"
#include "ui/fltk/StaticText.h"
#include "ui/fltk/TextFit.h"

namespace {

// What every control widget knows: its control and its view.
class CControlBinding {
public:
    CControlBinding(CWindowView& view, int nId) : m_view(view), m_nId(nId) {}
    virtual ~CControlBinding() = default;
    CControlBinding(const CControlBinding&) = delete;
    CControlBinding& operator=(const CControlBinding&) = delete;

    [[nodiscard]] int GetControlId() const { return m_nId; }
    [[nodiscard]] CWindowView& GetView() const { return m_view; }

private:
    CWindowView& m_view;
    int m_nId;
};

// A widget of FLTK class TWidget bound to a control; it reports when it
// takes the keyboard focus (Tab, a click), so the window knows it too.
template <class TWidget>
class CBound : public TWidget, public CControlBinding {
public:
    CBound(CWindowView& view, int nId, int nX, int nY, int nWidth, int nHeight)
        : TWidget(nX, nY, nWidth, nHeight), CControlBinding(view, nId) {}

    int handle(int nEvent) override {
        const int nResult = TWidget::handle(nEvent);
        if (nEvent == FL_FOCUS && nResult != 0) {
            GetView().ReportFocus(GetControlId());
        }
        return nResult;
    }
};

// Holds the text buffer of a text display. Being a base placed before
// Fl_Text_Display, it is destroyed after the display has let go of the buffer.
class CBufferHolder {
protected:
    std::unique_ptr<Fl_Text_Buffer> m_pBuffer = std::make_unique<Fl_Text_Buffer>();
};

// A read-only, word-wrapped, vertically scrolling text (the licence).
class CTextView : private CBufferHolder, public Fl_Text_Display {
public:
    CTextView(int nX, int nY, int nWidth, int nHeight) : Fl_Text_Display(nX, nY, nWidth, nHeight) {
        buffer(m_pBuffer.get());
        wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    }

    // Line ends come as CR LF; the display wants LF alone.
    void SetText(const std::string& strText) {
        if (strText == m_strText) {
            return;
        }
        m_strText = strText;
        std::string strShown;
        strShown.reserve(strText.size());
        std::copy_if(strText.begin(), strText.end(), std::back_inserter(strShown), [](char c) { return c != '\r'; });
        m_pBuffer->text(strShown.c_str());
    }

private:
    std::string m_strText;
};

void OnWidgetCallback(Fl_Widget* pWidget, void* /*pData*/) {
    if (auto* pBinding = dynamic_cast<CControlBinding*>(pWidget)) {
        pBinding->GetView().ReportInput(pBinding->GetControlId());
    }
}

// Labels of buttons take '&' as the mnemonic mark; the label is only
// replaced when the text changed.
void SetButtonLabel(Fl_Widget& widget, const std::string& strText) {
    const std::string strLabel = ToFltkLabel(strText, true);
    if (widget.label() == nullptr || strLabel != widget.label()) {
        widget.copy_label(strLabel.c_str());
    }
}

void SyncWidget(const CControl& control, Fl_Widget& widget) {
    if (control.IsVisible() && !widget.visible()) {
        widget.show();
    } else if (!control.IsVisible() && widget.visible()) {
        widget.hide();
    }
    if (control.IsEnabled() && !widget.active()) {
        widget.activate();
    } else if (!control.IsEnabled() && widget.active()) {
        widget.deactivate();
    }
    if (auto* pStatic = dynamic_cast<CStaticText*>(&widget)) {
        pStatic->SetText(control.GetText());
        pStatic->SetStyle(control.GetStyle());
    } else if (auto* pText = dynamic_cast<CTextView*>(&widget)) {
        pText->SetText(control.GetText());
    } else if (auto* pInput = dynamic_cast<Fl_Input_*>(&widget)) {
        if (control.GetText() != pInput->value()) {
            pInput->value(control.GetText().c_str());
        }
        const bool bWritable = control.IsEnabled() && !control.HasStyle(ControlStyle::ReadOnly);
        const Fl_Color background = bWritable ? FL_BACKGROUND2_COLOR : FL_BACKGROUND_COLOR;
        if (pInput->color() != background) {
            pInput->color(background);
            pInput->redraw();
        }
    } else if (auto* pButton = dynamic_cast<Fl_Button*>(&widget)) {
        SetButtonLabel(*pButton, control.GetText());
        if (control.GetKind() == EControlKind::CheckBox || control.GetKind() == EControlKind::RadioButton) {
            pButton->value(control.IsChecked() ? 1 : 0);
        }
    } else if (auto* pProgress = dynamic_cast<Fl_Progress*>(&widget)) {
        const int nLower = control.GetProgressLower();
        const int nUpper = std::max(control.GetProgressUpper(), nLower + 1);
        pProgress->minimum(static_cast<float>(nLower));
        pProgress->maximum(static_cast<float>(nUpper));
        pProgress->value(static_cast<float>(control.GetProgressPos()));
    }
}

// The width of a button's label, its '&' mnemonic mark not counted.
int LabelWidth(const Fl_Widget& widget) {
    int nWidth = 0;
    int nHeight = 0;
    fl_draw_shortcut = 1;
    widget.measure_label(nWidth, nHeight);
    fl_draw_shortcut = 0;
    return nWidth;
}

const char* KindName(EControlKind eKind) {
    switch (eKind) {
    case EControlKind::Static:
        return "static";
    case EControlKind::Edit:
        return "edit";
    case EControlKind::PushButton:
        return "button";
    case EControlKind::CheckBox:
        return "check";
    case EControlKind::RadioButton:
        return "radio";
    case EControlKind::ProgressBar:
        return "progress";
    case EControlKind::Icon:
        return "icon";
    case EControlKind::GroupBox:
        return "group";
    }
    return "control";
}

} // namespace

CWindowView::CWindowView(CDialogWindow& window, const CDialogUnits& units) : m_window(window), m_units(units) {}

CWindowView::~CWindowView() {
    Clear();
}

int CWindowView::Width() const {
    return m_units.X(m_window.GetTemplate().m_nWidth);
}

int CWindowView::Height() const {
    return m_units.Y(m_window.GetTemplate().m_nHeight);
}

Fl_Widget* CWindowView::CreateWidget(const CControl& control, int nX, int nY, int nWidth, int nHeight) {
    const int nId = control.GetId();
    const bool bTabStop = control.HasStyle(ControlStyle::TabStop);
    Fl_Widget* pWidget = nullptr;
    switch (control.GetKind()) {
    case EControlKind::Static: {
        auto* pStatic = new CBound<CStaticText>(*this, nId, nX, nY, nWidth, nHeight);
        // Fixed labels mark mnemonics; numbered texts show what the program
        // puts there (file names among them) as it is.
        pStatic->SetMnemonics(nId == IDC_STATIC);
        pWidget = pStatic;
        break;
    }
    case EControlKind::Edit:
        if (control.HasStyle(ControlStyle::MultiLine)) {
            auto* pText = new CBound<CTextView>(*this, nId, nX, nY, nWidth, nHeight);
            pText->textfont(kDialogFont);
            pText->textsize(m_units.FontSize());
            pText->color(FL_BACKGROUND_COLOR);
            pWidget = pText;
        } else {
            Fl_Input* pInput = nullptr;
            if (control.HasStyle(ControlStyle::ReadOnly)) {
                pInput = new CBound<Fl_Output>(*this, nId, nX, nY, nWidth, nHeight);
            } else if (control.HasStyle(ControlStyle::Password)) {
                pInput = new CBound<Fl_Secret_Input>(*this, nId, nX, nY, nWidth, nHeight);
            } else {
                pInput = new CBound<Fl_Input>(*this, nId, nX, nY, nWidth, nHeight);
            }
            pInput->textfont(kDialogFont);
            pInput->textsize(m_units.FontSize());
            pInput->when(FL_WHEN_CHANGED);
            pWidget = pInput;
        }
        break;
    case EControlKind::PushButton:
        pWidget = new CBound<Fl_Button>(*this, nId, nX, nY, nWidth, nHeight);
        break;
    case EControlKind::CheckBox:
        pWidget = new CBound<Fl_Check_Button>(*this, nId, nX, nY, nWidth, nHeight);
        pWidget->box(FL_FLAT_BOX);
        break;
    case EControlKind::RadioButton:
        pWidget = new CBound<Fl_Round_Button>(*this, nId, nX, nY, nWidth, nHeight);
        pWidget->box(FL_FLAT_BOX);
        break;
    case EControlKind::ProgressBar: {
        auto* pProgress = new CBound<Fl_Progress>(*this, nId, nX, nY, nWidth, nHeight);
        pProgress->color(FL_BACKGROUND2_COLOR);
        pProgress->selection_color(fl_rgb_color(6, 176, 37));
        pWidget = pProgress;
        break;
    }
    case EControlKind::Icon: {
        // An icon control takes the icon's own size, as on the desktop.
        Fl_Image* pIcon = GetIconImage(control.GetTemplate().m_nIconId, m_units.PictureFactor());
        auto* pBox = new CBound<Fl_Box>(*this, nId, nX, nY, pIcon != nullptr ? pIcon->w() : nWidth,
                                        pIcon != nullptr ? pIcon->h() : nHeight);
        pBox->image(pIcon);
        pWidget = pBox;
        break;
    }
    case EControlKind::GroupBox:
        pWidget = new CBound<Fl_Box>(*this, nId, nX, nY, nWidth, nHeight);
        pWidget->box(FL_ENGRAVED_FRAME);
        pWidget->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        break;
    }
    pWidget->labelfont(kDialogFont);
    pWidget->labelsize(m_units.FontSize());
    // Tab visits the controls that the template marks as tab stops; radio
    // buttons are all visited, since arrow keys do not move within a group.
    // Decided by kind, not by the state at hand: a button hidden now (Restart)
    // must take the focus once it shows.
    const EControlKind eKind = control.GetKind();
    const bool bInputKind = eKind == EControlKind::PushButton || eKind == EControlKind::CheckBox ||
                            eKind == EControlKind::RadioButton ||
                            (eKind == EControlKind::Edit && !control.HasStyle(ControlStyle::ReadOnly));
    pWidget->visible_focus((bTabStop || eKind == EControlKind::RadioButton) && bInputKind ? 1 : 0);
    pWidget->callback(OnWidgetCallback);
    return pWidget;
}

void CWindowView::Build(Fl_Group& parent, int nIndex, int nX, int nY) {
    Clear();
    Fl_Group* pSaved = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_nX = nX;
    m_nY = nY;
    m_pGroup = new Fl_Group(nX, nY, Width(), Height());
    m_pGroup->box(FL_NO_BOX);
    for (const CControl& control : m_window.GetControls()) {
        const CControlTemplate& source = control.GetTemplate();
        // The corners are converted, as the desktop maps a dialog rectangle,
        // so that boxes that touch in the template touch on the screen and
        // never overlap by a rounded pixel.
        const int nLeft = nX + m_units.X(source.m_nX);
        const int nTop = nY + m_units.Y(source.m_nY);
        const int nWidth = nX + m_units.X(source.m_nX + source.m_nWidth) - nLeft;
        const int nHeight = nY + m_units.Y(source.m_nY + source.m_nHeight) - nTop;
        Fl_Widget* pWidget = CreateWidget(control, nLeft, nTop, nWidth, nHeight);
        m_entries.push_back(CEntry{control.GetId(), pWidget, nLeft, nTop, pWidget->w(), pWidget->h()});
        SyncWidget(control, *pWidget);
    }
    FitToTexts();
    m_pGroup->end();
    parent.insert(*m_pGroup, nIndex);
    Fl_Group::current(pSaved);
}

void CWindowView::Clear() {
    if (m_pGroup == nullptr) {
        return;
    }
    // Hidden first, so that the focus leaves it; then out of its parent, so
    // that the parent's own deletion cannot delete it a second time.
    m_pGroup->hide();
    if (Fl_Group* pParent = m_pGroup->parent()) {
        pParent->remove(m_pGroup);
    }
    Fl::delete_widget(m_pGroup);
    m_pGroup = nullptr;
    m_entries.clear();
}

Fl_Widget* CWindowView::FindWidget(int nId) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [nId](const CEntry& entry) { return entry.m_nId == nId; });
    return it == m_entries.end() ? nullptr : it->m_pWidget;
}

void CWindowView::Resync(int nId) {
    const CControl* pControl = m_window.GetItem(nId);
    Fl_Widget* pWidget = FindWidget(nId);
    if (pControl != nullptr && pWidget != nullptr) {
        SyncWidget(*pControl, *pWidget);
    }
}

bool CWindowView::OnControlChanged(int nId, EControlChange change) {
    if (m_pGroup == nullptr) {
        return false;
    }
    switch (change) {
    case EControlChange::Destroyed: {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [nId](const CEntry& entry) { return entry.m_nId == nId; });
        if (it != m_entries.end()) {
            Fl_Widget* pWidget = it->m_pWidget;
            m_entries.erase(it);
            pWidget->hide();
            m_pGroup->remove(pWidget);
            Fl::delete_widget(pWidget);
        }
        return FitToTexts();
    }
    case EControlChange::Focus:
        // Typing moves the window's focus to the edit typed into; that edit
        // has the focus already and must keep its cursor.
        if (Fl_Widget* pWidget = FindWidget(nId); pWidget != nullptr &&
                                                  !(nId == m_nInputId && Fl::focus() == pWidget)) {
            FocusWidget(*pWidget);
        }
        break;
    case EControlChange::Text:
    case EControlChange::State: {
        // A text that is not laid out on one line (the run's status line,
        // changing with every file) moves nothing.
        const CControl* pControl = m_window.GetItem(nId);
        Fl_Widget* pWidget = FindWidget(nId);
        if (pControl == nullptr || pWidget == nullptr) {
            break;
        }
        const bool bFitted = TextNeed(*pControl, *pWidget) != CTextBox::kNoText;
        SyncWidget(*pControl, *pWidget);
        if (bFitted || TextNeed(*pControl, *pWidget) != CTextBox::kNoText) {
            return FitToTexts();
        }
        break;
    }
    case EControlChange::Progress:
        Resync(nId);
        break;
    }
    return false;
}

int CWindowView::TextNeed(const CControl& control, const Fl_Widget& widget) const {
    const EControlKind eKind = control.GetKind();
    switch (eKind) {
    case EControlKind::Static:
        if (const auto* pStatic = dynamic_cast<const CStaticText*>(&widget)) {
            // A little room after the text, so that it never touches the
            // box's edge, where it would be cut.
            const int nWidth = pStatic->OneLineWidth();
            return nWidth < 0 ? CTextBox::kNoText : control.IsVisible() ? nWidth + m_units.Pixels(4) : 0;
        }
        return CTextBox::kNoText;
    case EControlKind::CheckBox:
    case EControlKind::RadioButton:
        // The mark (a square of the label's size, 2 pixels in from the left
        // and 2 before the label), the label, and room for the focus box.
        return control.IsVisible() ? widget.labelsize() + 4 + LabelWidth(widget) + m_units.Pixels(3) : 0;
    case EControlKind::PushButton:
        return control.IsVisible() ? LabelWidth(widget) + Fl::box_dw(widget.box()) + m_units.CharWidth() : 0;
    case EControlKind::Edit:
        // Text that the program shows; what the user types scrolls.
        if (control.HasStyle(ControlStyle::ReadOnly) && !control.HasStyle(ControlStyle::MultiLine)) {
            if (!control.IsVisible()) {
                return 0;
            }
            const auto* pInput = dynamic_cast<const Fl_Input_*>(&widget);
            if (pInput == nullptr) {
                return CTextBox::kNoText;
            }
            fl_font(pInput->textfont(), pInput->textsize());
            return static_cast<int>(fl_width(control.GetText().c_str())) + Fl::box_dw(widget.box()) +
                   m_units.Pixels(6);
        }
        return CTextBox::kNoText;
    case EControlKind::ProgressBar:
    case EControlKind::Icon:
    case EControlKind::GroupBox:
        return CTextBox::kNoText;
    }
    return CTextBox::kNoText;
}

bool CWindowView::FitToTexts() {
    // A dialog that the user sized has its widgets placed by FLTK's resizing
    // from then on.
    if (m_pGroup->w() != Width() || m_pGroup->h() != Height()) {
        return false;
    }
    std::vector<CTextBox> boxes;
    boxes.reserve(m_entries.size());
    for (const CEntry& entry : m_entries) {
        const CControl* pControl = m_window.GetItem(entry.m_nId);
        CTextBox box{entry.m_nX, entry.m_nY, entry.m_nWidth, entry.m_nHeight, CTextBox::kNoText, true};
        if (pControl != nullptr) {
            box.m_nNeed = TextNeed(*pControl, *entry.m_pWidget);
            box.m_bGrows = !(pControl->GetKind() == EControlKind::Static && pControl->HasStyle(ControlStyle::AlignRight));
        }
        boxes.push_back(box);
    }
    FitBoxesToText(boxes, m_nX + Width(), m_units.X(3));
    bool bMoved = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Fl_Widget& widget = *m_entries[i].m_pWidget;
        const CTextBox& box = boxes[i];
        if (widget.x() != box.m_nLeft || widget.w() != box.m_nWidth) {
            widget.damage_resize(box.m_nLeft, box.m_nTop, box.m_nWidth, box.m_nHeight);
            bMoved = true;
        }
    }
    if (bMoved) {
        m_pGroup->init_sizes(); // what a later resizing of the dialog starts from
        m_pGroup->redraw();
    }
    return bMoved;
}

std::string CWindowView::DescribeLayout() const {
    std::string strLines;
    for (const CEntry& entry : m_entries) {
        const CControl* pControl = m_window.GetItem(entry.m_nId);
        const Fl_Widget& widget = *entry.m_pWidget;
        if (pControl == nullptr || !pControl->IsVisible()) {
            continue;
        }
        const int nNeed = TextNeed(*pControl, widget);
        strLines += "control " + std::to_string(entry.m_nId) + ' ' + KindName(pControl->GetKind()) + ' ' +
                    (nNeed == CTextBox::kNoText ? std::string("-") : std::to_string(nNeed)) + ' ' +
                    std::to_string(widget.x()) + ' ' + std::to_string(widget.y()) + ' ' + std::to_string(widget.w()) +
                    ' ' + std::to_string(widget.h()) + '\n';
    }
    return strLines;
}

// An edit that gets the focus from the program has its whole text selected,
// so that typing replaces it (a rejected password, for one).
void CWindowView::FocusWidget(Fl_Widget& widget) {
    if (widget.take_focus() != 0) {
        if (auto* pInput = dynamic_cast<Fl_Input_*>(&widget)) {
            pInput->position(pInput->size(), 0);
        }
    }
}

bool CWindowView::ApplyFocus() {
    Fl_Widget* pWidget = FindWidget(m_window.GetFocusId());
    if (pWidget == nullptr) {
        return false;
    }
    FocusWidget(*pWidget);
    return Fl::focus() == pWidget;
}

bool CWindowView::PressFocusedButton() {
    const Fl_Widget* pFocus = Fl::focus();
    for (const CEntry& entry : m_entries) {
        if (entry.m_pWidget == pFocus) {
            const CControl* pControl = m_window.GetItem(entry.m_nId);
            if (pControl != nullptr && pControl->GetKind() == EControlKind::PushButton) {
                ReportInput(entry.m_nId);
                return true;
            }
            return false;
        }
    }
    return false;
}

bool CWindowView::PressDefaultButton() {
    for (const CControl& control : m_window.GetControls()) {
        if (control.GetKind() == EControlKind::PushButton && control.HasStyle(ControlStyle::DefPushButton) &&
            control.TakesInput()) {
            ReportInput(control.GetId());
            return true;
        }
    }
    return false;
}

bool CWindowView::HandleMnemonic(char cLetter) {
    const auto controls = m_window.GetControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControl& control = controls[i];
        if (!control.IsVisible() || MnemonicOf(control.GetText()) != cLetter) {
            continue;
        }
        if (control.GetKind() != EControlKind::Static) {
            if (!control.TakesInput() || control.GetKind() == EControlKind::Edit) {
                continue;
            }
            ReportInput(control.GetId());
            return true;
        }
        if (control.GetId() != IDC_STATIC) {
            continue; // texts put there at run time mark no mnemonic
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[j].TakesInput()) {
                const int nTarget = controls[j].GetId();
                if (Fl_Widget* pWidget = FindWidget(nTarget)) {
                    FocusWidget(*pWidget);
                }
                m_window.UserFocus(nTarget);
                return true;
            }
        }
    }
    return false;
}

void CWindowView::ReportInput(int nId) {
    const CControl* pControl = m_window.GetItem(nId);
    Fl_Widget* pWidget = FindWidget(nId);
    if (pControl == nullptr || pWidget == nullptr) {
        return;
    }
    const int nOuterInputId = m_nInputId;
    m_nInputId = nId;
    if (pControl->GetKind() == EControlKind::Edit) {
        const auto* pInput = dynamic_cast<const Fl_Input_*>(pWidget);
        if (pInput != nullptr) {
            m_window.UserType(nId, pInput->value());
        }
    } else {
        m_window.UserClick(nId);
    }
    m_nInputId = nOuterInputId;
    // The widget shows what the window made of the input: FLTK has toggled
    // a check box already, and refused input must not stay on screen. The
    // click may have replaced the widgets meanwhile; Resync looks again.
    Resync(nId);
}

void CWindowView::ReportFocus(int nId) {
    m_window.UserFocus(nId);
}
