/*
 * Moves values between a window's controls and a caller's fields, one control at a time. Each DDX
 * function first checks the control with PrepareCtrl, which records it as the focus target should
 * validation fail, then reads or writes in the direction fixed when the CDataExchange was made.
 * CProgressCtrl is a handle that forwards range, position and redraw calls to the window it was
 * bound to.
 */
#include "ui/DataExchange.h"


#include "ui/DialogWindow.h"

CDataExchange::CDataExchange(CDialogWindow& window, bool bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(&window) {}

void CDataExchange::PrepareCtrl(int nId) {
    if (!m_pDlgWnd->HasItem(nId)) {
        throw CLogicError("data exchange with a control the window does not have: " + std::to_string(nId));
    }
    m_nLastControl = nId;
}

void CDataExchange::Fail() {
    throw CDataExchangeFailure{};
}

void DDX_Text(CDataExchange& dx, int nId, std::string& value) {
    dx.PrepareCtrl(nId);
    if (dx.m_bSaveAndValidate) {
        value = dx.m_pDlgWnd->GetItemText(nId);
    } else {
        dx.m_pDlgWnd->SetItemText(nId, value);
    }
}

void DDX_Check(CDataExchange& dx, int nId, std::int32_t& value) {
    dx.PrepareCtrl(nId);
    if (dx.m_bSaveAndValidate) {
        // Saving stores exactly 0 or 1, whatever value the field held before.
        value = dx.m_pDlgWnd->IsItemChecked(nId) ? 1 : 0;
    } else {
        dx.m_pDlgWnd->CheckItem(nId, value != 0);
    }
}

void DDX_Radio(CDataExchange& dx, int nFirstId, int& index) {
    dx.PrepareCtrl(nFirstId);
    const std::vector<int> group = dx.m_pDlgWnd->GetRadioGroup(nFirstId);
    if (dx.m_bSaveAndValidate) {
        // The first checked button in template order wins; -1 is left when none is checked or the
        // group is empty.
        index = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (dx.m_pDlgWnd->IsItemChecked(group[i])) {
                index = static_cast<int>(i);
                break;
            }
        }
    } else {
        // Loading checks only the button at position index, so an index outside the group (such as
        // -1) unchecks every button.
        for (std::size_t i = 0; i < group.size(); ++i) {
            dx.m_pDlgWnd->CheckItem(group[i], static_cast<int>(i) == index);
        }
    }
}

void DDX_Control(CDataExchange& dx, int nId, CProgressCtrl& control) {
    // Binding skips PrepareCtrl, so it never becomes the focus target of a failed pass.
    if (!dx.m_pDlgWnd->HasItem(nId)) {
        throw CLogicError("binding a control the window does not have: " + std::to_string(nId));
    }
    control.m_pWindow = dx.m_pDlgWnd;
    control.m_nId = nId;
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    // An unbound handle ignores the call.
    if (m_pWindow != nullptr) {
        m_pWindow->SetProgressRange(m_nId, nLower, nUpper);
    }
}

void CProgressCtrl::SetPos(int nPos) {
    if (m_pWindow != nullptr) {
        m_pWindow->SetProgressPos(m_nId, nPos);
    }
}

void CProgressCtrl::RedrawNow() {
    if (m_pWindow != nullptr) {
        m_pWindow->UpdateNow();
    }
}
