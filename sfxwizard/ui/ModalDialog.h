#pragma once

#include "ui/DialogWindow.h"

// A dialog that runs modally over whatever is open: DoModal creates its
// window from the template, shows it through the front-end, waits for input
// until EndDialog, then destroys the window and returns the result.
// The window's rectangle survives between runs in GetWindowRect only while
// the window exists; a dialog that wants to reopen where the user left it
// saves the rectangle in OnDestroy and restores it with MoveWindow in
// OnInitDialog.
class CModalDialog : public CDialogWindow {
public:
    explicit CModalDialog(int nTemplateId);

    // The value given to EndDialog; ButtonId::Cancel when the input ended
    // before the dialog did; -1 when no front-end is installed.
    int DoModal();
    void EndDialog(int nResult);
    [[nodiscard]] bool IsOpen() const { return m_bOpen; }

    // Escape and the close box: OnCancel.
    bool UserClose() override;
    [[nodiscard]] bool AcceptsInput() const override;

protected:
    // ButtonId::Ok: save and validate, then EndDialog(Ok) when that passed.
    virtual void OnOK();
    // EndDialog(ButtonId::Cancel).
    virtual void OnCancel();
    // Unmapped Ok and Cancel commands go to OnOK and OnCancel.
    void OnCommand(int nId) override;

private:
    bool m_bOpen = false;
    bool m_bEnded = false;
    int m_nResult = 0;
};
