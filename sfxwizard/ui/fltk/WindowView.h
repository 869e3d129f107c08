#pragma once

#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/fltk/DialogUnits.h"

class CControl;
class CDialogWindow;
class Fl_Group;
class Fl_Widget;

// The widgets of one dialog window, a wizard page or a modal dialog: one per
// control, at the control's template position, kept in step with the
// control's live state. What the user does to them goes back to the window
// as its User* calls, and the widget then shows what the window made of it.
class CWindowView {
public:
    CWindowView(CDialogWindow& window, const CDialogUnits& units);
    ~CWindowView();
    CWindowView(const CWindowView&) = delete;
    CWindowView& operator=(const CWindowView&) = delete;

    [[nodiscard]] CDialogWindow& GetWindow() const { return m_window; }
    [[nodiscard]] bool IsBuilt() const { return m_pGroup != nullptr; }
    // The template's size in pixels.
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;

    // Builds the widgets of the window's live controls, in template (= tab)
    // order, into a new group at (nX, nY) that goes into `parent` at child
    // position nIndex.
    void Build(Fl_Group& parent, int nIndex, int nX, int nY);
    // Drops the widgets. FLTK deletes them once the event in hand is done,
    // since one of them may be running its callback right now.
    void Clear();

    // Brings the widget up to date; true when boxes moved to fit the texts.
    bool OnControlChanged(int nId, EControlChange change);
    // Gives the keyboard focus to the window's focus control, if any.
    bool ApplyFocus();

    // Enter: clicks the push button that has the focus; false when none has.
    bool PressFocusedButton();
    // Enter in a dialog without a focused button: its default push button.
    bool PressDefaultButton();
    // Alt and a letter: a button, check box or radio button with that
    // mnemonic is clicked; a label with it moves the focus to the first
    // control after it that takes input.
    bool HandleMnemonic(char cLetter);

    // The boxes of the visible controls, in window coordinates, one line
    // each: "control <id> <kind> <need> <x> <y> <w> <h>", where need is the
    // width that a text laid out on one line needs (TextNeed), "-" for
    // other controls.
    [[nodiscard]] std::string DescribeLayout() const;

    // Called by the widgets (not for outside use).
    void ReportInput(int nId);
    void ReportFocus(int nId);

private:
    struct CEntry {
        int m_nId;
        Fl_Widget* m_pWidget;
        // Where the template puts it, in window coordinates.
        int m_nX;
        int m_nY;
        int m_nWidth;
        int m_nHeight;
    };

    Fl_Widget* CreateWidget(const CControl& control, int nX, int nY, int nWidth, int nHeight);
    // The width that the control's text needs on one line, widget chrome
    // included (CTextBox::kNoText for none).
    [[nodiscard]] int TextNeed(const CControl& control, const Fl_Widget& widget) const;
    // Fits the boxes to the texts (FitBoxesToText), starting from the
    // template's every time; true when a box moved.
    bool FitToTexts();
    [[nodiscard]] Fl_Widget* FindWidget(int nId) const;
    void Resync(int nId);
    static void FocusWidget(Fl_Widget& widget);

    CDialogWindow& m_window;
    CDialogUnits m_units;
    Fl_Group* m_pGroup = nullptr;
    int m_nX = 0; // the group's place in its window
    int m_nY = 0;
    std::vector<CEntry> m_entries;
    int m_nInputId = 0; // the control whose input is being delivered, 0: none
};
