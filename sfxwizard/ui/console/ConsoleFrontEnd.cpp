#include "ui/console/ConsoleFrontEnd.h"

#include <unistd.h>

class CLineReader {};

CConsoleFrontEnd::CConsoleFrontEnd(int nInputFd, std::FILE* pOut) : CConsoleFrontEnd(nInputFd, pOut, COptions{}) {}

CConsoleFrontEnd::CConsoleFrontEnd(int nInputFd, std::FILE* pOut, COptions options)
    : m_nInputFd(nInputFd),
      m_pOut(pOut),
      m_bInteractive(options.m_bInteractive.value_or(isatty(nInputFd) != 0 && isatty(fileno(pOut)) != 0)),
      m_nPageLines(options.m_nPageLines),
      m_bHandleInterrupt(options.m_bHandleInterrupt) {}

CConsoleFrontEnd::~CConsoleFrontEnd() = default;

bool CConsoleFrontEnd::IsInputEnded() const { return true; }
void CConsoleFrontEnd::ShowSheet(CWizardSheet& sheet) { m_pSheet = &sheet; }
void CConsoleFrontEnd::HideSheet(CWizardSheet&) { m_pSheet = nullptr; }
void CConsoleFrontEnd::ShowDialog(CDialogWindow&) {}
void CConsoleFrontEnd::HideDialog(CDialogWindow&) {}
void CConsoleFrontEnd::OnSheetChanged(CWizardSheet&, ESheetChange) {}
void CConsoleFrontEnd::OnControlChanged(CDialogWindow&, int, EControlChange) {}
void CConsoleFrontEnd::OnWindowChanged(CDialogWindow&) {}
void CConsoleFrontEnd::UpdateNow(CDialogWindow&) {}
bool CConsoleFrontEnd::WaitForInput() { return false; }
void CConsoleFrontEnd::PollInput() {}
int CConsoleFrontEnd::ShowMessageBox(const CMessageBox& box) { return box.GetDefaultButton(); }
std::optional<std::string> CConsoleFrontEnd::ChooseFolder(const std::string&, const std::string&) { return std::nullopt; }
void CConsoleFrontEnd::Beep() {}
void CConsoleFrontEnd::SetWaitCursor(bool bWait) { m_bWaitCursor = bWait; }

std::unique_ptr<CFrontEnd> CreateConsoleFrontEnd() {
    return std::make_unique<CConsoleFrontEnd>(STDIN_FILENO, stdout);
}
