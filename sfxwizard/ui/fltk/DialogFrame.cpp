/*
 * Shows a CDialogWindow in a resizable double-buffered window and maps keys and the close box to
 * the dialog. The constructor builds the view's widgets, makes the first child resizable and lets
 * the window shrink to half its built size. handle sends Escape to UserClose, Enter to the focused
 * or default button and Alt letters to mnemonics, and passes every other event to the base window.
 */
#include "ui/fltk/DialogFrame.h"

#include <string>

#include "ui/DialogWindow.h"
#include "ui/fltk/KeyInput.h"
#include "ui/fltk/WindowView.h"

CDialogFrame::CDialogFrame(CDialogWindow& dialog, CWindowView& view)
    : Fl_Double_Window(view.Width(), view.Height()), m_dialog(dialog), m_view(view) {
    end();
    xclass("SfxDialog");
    copy_label(std::string(dialog.GetTemplate().m_strCaption).c_str());
    view.Build(*this, 0, 0, 0);
    resizable(child(0));
    size_range(view.Width() / 2, view.Height() / 2);
    callback(OnClose, this);
}

void CDialogFrame::OnClose(Fl_Widget* /*pWindow*/, void* pData) {
    static_cast<CDialogFrame*>(pData)->m_dialog.UserClose();
}

int CDialogFrame::handle(int nEvent) {
    if (nEvent == FL_KEYBOARD || nEvent == FL_SHORTCUT) {
        if (IsEscapeKey()) {
            m_dialog.UserClose();
            return 1;
        }
        if (IsEnterKey()) {
            if (!m_view.PressFocusedButton()) {
                m_view.PressDefaultButton();
            }
            // Enter is consumed even when no button was pressed.
            return 1;
        }
        if (const char cLetter = AltLetter(); cLetter != 0 && m_view.HandleMnemonic(cLetter)) {
            return 1;
        }
    }
    return Fl_Double_Window::handle(nEvent);
}
