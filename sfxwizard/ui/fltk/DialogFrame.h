#pragma once

#include <FL/Fl_Double_Window.H>

class CDialogWindow;
class CWindowView;

// The window of a modal dialog (the overwrite prompt): the dialog's widgets
// fill it and grow with it when the user sizes it. Escape and the close box
// are the dialog's close request; Enter presses the focused push button, or
// the default one when the template has one.
class CDialogFrame : public Fl_Double_Window {
public:
    // Builds the view's widgets into the new window.
    CDialogFrame(CDialogWindow& dialog, CWindowView& view);

    int handle(int nEvent) override;

private:
    static void OnClose(Fl_Widget* pWindow, void* pData);

    CDialogWindow& m_dialog;
    CWindowView& m_view;
};
