#include "wizard/PagePwd.h"

#include "ArchiveProject.h"
#include "SecureZero.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/DataExchange.h"
#include "ui/UiContext.h"

CPagePwd::CPagePwd() : CPageBase(IDD_PAGE_PWD) {}

CPagePwd::~CPagePwd() {
    SecureZero(m_strPassword.data(), m_strPassword.size());
}

// The password goes to the check exactly as typed; trimming belongs to the
// key derivation.
void CPagePwd::DoDataExchange(CDataExchange& dx) {
    CPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_PWD_PASSWORD, m_strPassword);
    if (!dx.m_bSaveAndValidate) {
        return;
    }
    // In the authenticated format the check derives the key slowly on
    // purpose and reads the whole payload: a fraction of a second or more.
    bool bAccepted = false;
    {
        const CWaitCursor wait;
        bAccepted = theProject.VerifyPassword(m_strPassword.c_str());
    }
    if (!bAccepted) {
        GetUi().ShowMessageBox(GetResourceString(IDS_ERR_WRONG_PASSWORD), EMessageBoxButtons::Ok,
                               EMessageBoxIcon::Stop);
        dx.Fail();
    }
}
