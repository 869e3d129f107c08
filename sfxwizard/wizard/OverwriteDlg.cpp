/*
 * Ask creates the single dialog once, stores the question and shows it modally; OnInitDialog
 * restores the last rectangle, if there is one, and fills in the text, and OnDestroy saves the
 * rectangle for the next question.
 */
#include "wizard/OverwriteDlg.h"

#include <memory>

#include "resources/ResourceIds.h"

namespace {
std::unique_ptr<COverwriteDlg> s_pInstance;
}  // namespace

COverwriteDlg::COverwriteDlg() : CModalDialog(IDD_OVERWRITE) {
    for (const int nAnswer : {IDC_OVW_YES, IDC_OVW_YES_TO_ALL, IDC_OVW_SKIP, IDC_OVW_SKIP_ALL}) {
        // Each answer button ends the dialog with its own id, which DoModal hands back to Ask's
        // caller.
        MapCommand(nAnswer, [this, nAnswer] { EndDialog(nAnswer); });
    }
}

int COverwriteDlg::Ask(const std::string& strText) {
    // Made on the first question (always on the interface thread) and kept
    // until the program ends.
    if (!s_pInstance) {
        s_pInstance.reset(new COverwriteDlg);
    }
    s_pInstance->m_strText = strText;
    return s_pInstance->DoModal();
}

bool COverwriteDlg::OnInitDialog() {
    CModalDialog::OnInitDialog();
    if (!m_rcLast.IsEmpty()) {
        MoveWindow(m_rcLast);
    }
    SetItemText(IDC_OVW_TEXT, m_strText);
    ModifyItemStyle(IDC_OVW_YES, 0, ControlStyle::Destructive);
    ModifyItemStyle(IDC_OVW_YES_TO_ALL, 0, ControlStyle::Destructive);
    return true;
}

void COverwriteDlg::OnDestroy() {
    m_rcLast = GetWindowRect();
    CModalDialog::OnDestroy();
}
