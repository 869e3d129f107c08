#pragma once

#include <string>

#include "ui/ModalDialog.h"
#include "ui/Rect.h"

// The question about a file that already exists, with the answers Yes, Yes
// to All, Skip, Skip All and Cancel. One instance serves the whole process,
// so every question after the first opens where, and as large as, the user
// left the one before.
class COverwriteDlg : public CModalDialog {
public:
    // Shows the question modally and returns the answer's number (the
    // button's id: 6, 1024, 7, 1026, or 2 for Cancel, Escape and the close
    // box), or -1 when the question cannot be shown. The text is shown as it
    // is.
    static int Ask(const std::string& strText);

protected:
    COverwriteDlg();

    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    std::string m_strText;
    CRect m_rcLast;
};
