#pragma once

#include <optional>
#include <string>

#include "ui/Control.h"
#include "ui/MessageBox.h"
#include "ui/WizardSheet.h"

class CDialogWindow;

// What draws the wizard and takes the user's input: the scripted front-end
// of the tests, the console and the graphical one each implement this.
//
// The layer tells the front-end what is open and what changed; the front-end
// reads everything else from the windows themselves (their template and live
// controls, the sheet's pages, buttons and title). User input goes back as
// calls on the layer (CDialogWindow::UserClick/UserType/UserClose,
// CWizardSheet::UserPressButton/UserRequestClose), so pages see the same
// events whatever the front-end.
//
// Change notices may come for windows the front-end has not been shown yet
// (a page's window initialises before the sheet reports it active): a
// front-end ignores those or just marks them for its next drawing.
class CFrontEnd {
public:
    virtual ~CFrontEnd() = default;

    // ---- what is open ----
    // A sheet's modal run starts / ends. While it runs, the active page is
    // sheet.GetActivePage().
    virtual void ShowSheet(CWizardSheet& sheet) = 0;
    virtual void HideSheet(CWizardSheet& sheet) = 0;
    // A modal dialog opens over everything else (its OnInitDialog has run) /
    // closes. Before returning from HideDialog the front-end reports the
    // window's last rectangle with UserMoved when it has one.
    virtual void ShowDialog(CDialogWindow& dialog) = 0;
    virtual void HideDialog(CDialogWindow& dialog) = 0;

    // ---- what changed ----
    virtual void OnSheetChanged(CWizardSheet& sheet, ESheetChange change) = 0;
    virtual void OnControlChanged(CDialogWindow& window, int nControlId, EControlChange change) = 0;
    // The window's own state changed (its rectangle, see MoveWindow).
    virtual void OnWindowChanged(CDialogWindow& window) = 0;
    // Draw the window's pending changes now (long work is under way).
    virtual void UpdateNow(CDialogWindow& window) = 0;

    // ---- input ----
    // Blocks until the user did something, delivers it as calls on the
    // layer and returns true. It may deliver several inputs at once, or none
    // (a wake-up without input): the modal loop dispatches what they posted
    // and calls again. A front-end that needs the state those posted
    // messages leave (the wizard buttons after a typed path) returns and
    // goes on in the next call. False when no input will ever come (end of
    // input, a script that ran out): the layer then ends the innermost modal
    // run as cancelled (a sheet as cancelled, a dialog with Cancel). Called
    // by modal loops only, never inside a handler's PumpMessages.
    virtual bool WaitForInput() = 0;
    // Delivers whatever input is already waiting, without blocking.
    virtual void PollInput() = 0;

    // ---- modal questions and services (each blocks until answered) ----
    // Returns one of box.GetButtons().
    virtual int ShowMessageBox(const CMessageBox& box) = 0;
    // A folder chosen by the user, or nothing when cancelled. The chooser
    // opens on initialPath (an existing folder, or empty).
    virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                    const std::string& initialPath) = 0;
    virtual void Beep() = 0;
    virtual void SetWaitCursor(bool bWait) = 0;
};
