/*
 * Carries out the program's single run: loads and checks the archive project, reports a failed
 * load in a message box, and otherwise shows the wizard modally and turns its result into the exit
 * code.
 */
#include "wizard/SfxApp.h"

#include "ArchiveProject.h"
#include "PayloadDigest.h"
#include "ProgramFile.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/UiContext.h"
#include "wizard/MainWnd.h"

CSfxApp::CSfxApp() : m_strAppName(GetProgramFileName()) {}

bool CSfxApp::LoadArchive() {
    return theProject.Load() && CheckPayloadDigest() != EPayloadDigest::Mismatch;
}

bool CSfxApp::InitInstance() {
    CUiContext& ui = GetUi();
    ui.SetAppName(m_strAppName);
    if (!LoadArchive()) {
        ui.ShowMessageBox(GetResourceString(IDS_ERR_LOAD_PROJECT), EMessageBoxButtons::Ok, EMessageBoxIcon::Stop);
        m_nExitCode = ExitProjectNotLoaded;
        return false;
    }
    // From here on every message box carries the wizard's title.
    m_strAppName = theProject.WndTitle;
    ui.SetAppName(m_strAppName);

    CMainWnd wizard;
    m_nExitCode = wizard.DoModal() == ESheetResult::Finished ? ExitFinished : ExitCancelled;
    // Both paths return false; only m_nExitCode tells how the run ended.
    return false;
}
