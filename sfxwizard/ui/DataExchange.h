#pragma once

#include <cstdint>
#include <string>

#include "platform/TextException.h"

class CDialogWindow;

// Thrown by CDataExchange::Fail and caught by CDialogWindow::UpdateData.
struct CDataExchangeFailure {};

// One pass of data exchange between a window's controls and its fields.
// Loading (m_bSaveAndValidate false) fills the controls from the fields;
// saving fills the fields from the controls and may validate. A failed
// validation calls Fail, which ends the pass: UpdateData then returns false
// and moves the focus to the last control exchanged.
class CDataExchange {
public:
    CDataExchange(CDialogWindow& window, bool bSaveAndValidate);

    // Records nId as the last control exchanged (the focus target on failure).
    // Throws CLogicError when the window has no such control.
    void PrepareCtrl(int nId);
    [[noreturn]] void Fail();
    [[nodiscard]] int GetLastControl() const { return m_nLastControl; }

    const bool m_bSaveAndValidate;
    CDialogWindow* const m_pDlgWnd;

private:
    int m_nLastControl = 0; // 0: nothing exchanged yet
};

// The text of control nId <-> value.
void DDX_Text(CDataExchange& dx, int nId, std::string& value);
// Check box nId <-> value (0 unchecked, 1 checked; any non-zero checks it).
void DDX_Check(CDataExchange& dx, int nId, std::int32_t& value);
// The radio group that starts at nFirstId <-> the index of its checked button
// (-1 when none is checked).
void DDX_Radio(CDataExchange& dx, int nFirstId, int& index);

// A handle on one progress bar of a window (bound by DDX_Control).
class CProgressCtrl {
public:
    [[nodiscard]] bool IsBound() const { return m_pWindow != nullptr; }
    void SetRange32(int nLower, int nUpper);
    void SetPos(int nPos);
    // Draws pending changes of the window at once (long work between pumps).
    void RedrawNow();

private:
    friend void DDX_Control(CDataExchange& dx, int nId, CProgressCtrl& control);
    CDialogWindow* m_pWindow = nullptr;
    int m_nId = 0;
};

// Binds control to progress bar nId of the window (in either direction).
void DDX_Control(CDataExchange& dx, int nId, CProgressCtrl& control);
