/*
 * Runs a dialog modally: DoModal pushes it on the context's modal stack, creates and shows it,
 * then spins the context's loop until EndDialog sets the ended flag. OnOK, OnCancel and UserClose
 * all finish through EndDialog. The open and ended flags also gate AcceptsInput, so input that
 * arrives after the end is refused.
 */
#include "ui/ModalDialog.h"

#include "ui/FrontEnd.h"
#include "ui/MessageBox.h"
#include "ui/ModalScope.h"
#include "ui/UiContext.h"

CModalDialog::CModalDialog(int nTemplateId) : CDialogWindow(nTemplateId) {}

int CModalDialog::DoModal() {
    CUiContext* pUi = CUiContext::Current();
    // A DoModal on a dialog that is already open returns -1 and does not nest a second run.
    if (pUi == nullptr || m_bOpen) {
        return -1;
    }
    m_bEnded = false;
    m_nResult = 0;
    {
        CModalScope modal(*pUi, this);
        m_bOpen = true;
        Create();
        pUi->GetFrontEnd().ShowDialog(*this);
        // If the input ends first, the run counts as cancelled, so the caller always gets a
        // result.
        if (!pUi->RunModalLoop([this] { return m_bEnded; })) {
            EndDialog(ButtonId::Cancel);
        }
        pUi->GetFrontEnd().HideDialog(*this);
        m_bOpen = false;
        Destroy();
    }
    return m_nResult;
}

void CModalDialog::EndDialog(int nResult) {
    m_nResult = nResult;
    m_bEnded = true;
}

bool CModalDialog::UserClose() {
    return DeliverInput([this] {
        if (!AcceptsInput()) {
            return false;
        }
        OnCancel();
        return true;
    });
}

bool CModalDialog::AcceptsInput() const {
    return m_bOpen && !m_bEnded && CDialogWindow::AcceptsInput();
}

void CModalDialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(ButtonId::Ok);
    }
}

void CModalDialog::OnCancel() {
    EndDialog(ButtonId::Cancel);
}

void CModalDialog::OnCommand(int nId) {
    if (nId == ButtonId::Ok) {
        OnOK();
    } else if (nId == ButtonId::Cancel) {
        OnCancel();
    }
}
