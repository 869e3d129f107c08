/*
 * Drives the target directory page: the space display and the wizard buttons follow the typed
 * path, and Next validates that path. Each edit and each activation go through OnChangeTargetDir
 * to CheckSpace, which reads the field itself. Data exchange copies the field and the overwrite
 * box into the members and, when leaving forward, runs ValidateTargetDir, failing the exchange on
 * any refusal. FormatSize builds the size texts with the two number helpers.
 */
#include "wizard/PageDir.h"

#include <cinttypes>

#include "ArchiveProject.h"
#include "FileSystem.h"
#include "Paths.h"
#include "TargetPaths.h"
#include "install/TargetDirRules.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/DataExchange.h"
#include "ui/UiContext.h"
#include "ui/WizardSheet.h"
#include "wizard/FolderBrowser.h"

namespace {

void ShowError(int nMessage) {
    GetUi().ShowMessageBox(GetResourceString(nMessage), EMessageBoxButtons::Ok, EMessageBoxIcon::Stop);
}

// Any answer but Yes counts as No; nDefaultButton sets the button the box starts on.
bool AskYesNo(int nMessage, int nDefaultButton) {
    return GetUi().ShowMessageBox(GetResourceString(nMessage), EMessageBoxButtons::YesNo, EMessageBoxIcon::None,
                                  nDefaultButton) == ButtonId::Yes;
}

// Every group of three digits, counted from the right, is followed by a blank.
std::string GroupDigits(std::uint64_t nValue) {
    // For 1000000, a blank follows the digits at positions 0, 3 and 6, giving "1 000 000 " with a
    // trailing blank, which is why FormatSize's text has two blanks before "bytes".
    const std::string digits = std::to_string(nValue);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        grouped += digits[i];
        if ((digits.size() - i - 1) % 3 == 0) {
            grouped += ' ';
        }
    }
    return grouped;
}

// value / 2^shift with three decimals, rounded to the nearest thousandth
// and halves to even, as "%.3f" shows it. value is below 2^54, so a
// thousand times it fits.
std::string ThreeDecimals(std::uint64_t nValue, unsigned nShift) {
    const std::uint64_t nScaled = nValue * 1000;
    std::uint64_t nThousandths = nScaled >> nShift;
    if (nShift != 0) {
        // The bits shifted out are the remainder, and comparing them with half of 2^shift decides
        // the rounding: for 816 bytes at shift 10, 816000 gives 796 with a rest of 896, which is
        // above 512, so the result is 797.
        const std::uint64_t nRest = nScaled & ((std::uint64_t{1} << nShift) - 1);
        const std::uint64_t nHalf = std::uint64_t{1} << (nShift - 1);
        if (nRest > nHalf || (nRest == nHalf && nThousandths % 2 == 1)) {
            ++nThousandths;
        }
    }
    std::string text = std::to_string(nThousandths);
    // Padding to at least four digits keeps a 0 before the point: 797 becomes 0797, then 0.797.
    if (text.size() < 4) {
        text.insert(0, 4 - text.size(), '0');
    }
    text.insert(text.size() - 3, 1, '.');
    return text;
}

} // namespace

CPageDir::CPageDir() : CPageBase(IDD_PAGE_DIR) {
    MapChange(IDC_DIR_TARGET, [this] { OnChangeTargetDir(); });
    MapCommand(IDC_DIR_BROWSE, [this] { OnBrowse(); });
}

std::string CPageDir::FormatSize(std::int64_t nBytes) {
    if (nBytes == 0) {
        return "Unknown";
    }
    const std::int64_t nKilobytes = nBytes / 1024;
    const std::uint64_t nMagnitude = nKilobytes < 0 ? 0 - static_cast<std::uint64_t>(nKilobytes)
                                                    : static_cast<std::uint64_t>(nKilobytes);
    unsigned nShift = 0;
    char cUnit = 'k';
    // Whole kilobytes, except that a size under one shows its fraction
    // rather than reading as nothing ("0.797 kB" for 816 bytes).
    std::uint64_t nValue = nMagnitude;
    if (nKilobytes == 0) {
        nValue = nBytes < 0 ? 0 - static_cast<std::uint64_t>(nBytes) : static_cast<std::uint64_t>(nBytes);
        nShift = 10;
    }
    // The thresholds are 1000, not 1024: 1000 kB and more already count in MB.
    if (nKilobytes > 1000) {
        nShift = 10;
        cUnit = 'M';
        if (nKilobytes > 1000 * 1024) {
            nShift = 20;
            cUnit = 'G';
        }
    }
    std::string text = nBytes < 0 ? "-" : "";
    text += ThreeDecimals(nValue, nShift);
    text += ' ';
    text += cUnit;
    text += "B  (";
    text += GroupDigits(static_cast<std::uint64_t>(nBytes));
    text += " bytes)";
    return text;
}

bool CPageDir::OnInitDialog() {
    const int nHint = theProject.TargetDirForced != 0 ? IDC_DIR_HINT_FORCED : IDC_DIR_HINT_FREE;
    // The hint is appended now because CPageBase::OnInitDialog, called last, copies the subtitle
    // into the banner and destroys its control.
    SetItemText(IDC_SUBTITLE, GetItemText(IDC_SUBTITLE) + GetItemText(nHint));
    m_strTargetDir = theProject.TargetDir;
    const bool bFree = theProject.TargetDirForced == 0;
    EnableItem(IDC_DIR_TARGET, bFree);
    EnableItem(IDC_DIR_BROWSE, bFree);
    ShowItem(IDC_DIR_BROWSE, bFree);
    SetItemText(IDC_DIR_REQUIRED, FormatSize(theProject.RequiredSpace));
    ModifyItemStyle(IDC_DIR_OVERWRITE, 0, ControlStyle::Destructive);
    CPageBase::OnInitDialog();
    return true;
}

bool CPageDir::OnSetActive() {
    const bool bResult = CPageBase::OnSetActive();
    OnChangeTargetDir();
    return bResult;
}

// Posted after the position's buttons of OnSetActive, so these decide.
void CPageDir::OnChangeTargetDir() {
    CheckSpace();
    std::uint32_t nButtons = WizardButton::None;
    if (!IsFirstPage()) {
        nButtons |= WizardButton::Back;
    }
    // Next needs only a non-empty field here; the path itself is checked when Next is pressed.
    if (!GetItemText(IDC_DIR_TARGET).empty()) {
        nButtons |= WizardButton::Next;
    }
    GetSheet()->PostWizardButtons(nButtons);
}

bool CPageDir::CheckSpace() {
    // The text is read from the field, not from m_strTargetDir, so the figures follow each
    // keystroke before any data exchange.
    std::string strTyped = GetItemText(IDC_DIR_TARGET);
    ExpandHomeDirectory(strTyped);
    const std::uint64_t nFree = FreeSpaceFor(strTyped);
    // A free space of 0 is treated as unknown: it is shown as n/a and the verdict is hidden.
    SetItemText(IDC_DIR_AVAILABLE, nFree != 0 ? FormatSize(static_cast<std::int64_t>(nFree)) : "n/a");

    const bool bKnown = theProject.RequiredSpace != 0 && nFree != 0;
    // Like the size text, the comparison reads the required space as unsigned.
    const bool bEnough = static_cast<std::uint64_t>(theProject.RequiredSpace) < nFree;
    // Equal sizes count as too little: 5000 bytes required with 5000 free shows the low-space
    // text.
    SetItemText(IDC_DIR_VERDICT, GetResourceString(bEnough ? IDS_SPACE_OK : IDS_SPACE_LOW));
    ShowItem(IDC_DIR_VERDICT, bKnown);
    return HasEnoughSpace(theProject.RequiredSpace, nFree);
}

void CPageDir::OnBrowse() {
    CFolderBrowser browser;
    std::string strChosen;
    if (browser.Browse(strChosen, GetItemText(IDC_DIR_TARGET), std::string(GetResourceString(IDS_BROWSE_TITLE)))) {
        SetItemText(IDC_DIR_TARGET, strChosen);
    }
}

void CPageDir::DoDataExchange(CDataExchange& dx) {
    CPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_DIR_TARGET, m_strTargetDir);
    DDX_Check(dx, IDC_DIR_OVERWRITE, m_bOverwrite);
    // Leaving with Back skips the checks, so an unusable path does not block Back.
    if (dx.m_bSaveAndValidate && !m_bBack && !ValidateTargetDir()) {
        dx.Fail();
    }
}

bool CPageDir::ValidateTargetDir() {
    // The trimmed and expanded form is written back into m_strTargetDir, which the run and finish
    // pages read.
    TrimTargetDir(m_strTargetDir);
    ExpandHomeDirectory(m_strTargetDir);
    TrimTargetDir(m_strTargetDir);
    if (const int nError = TargetDirTextError(m_strTargetDir); nError != 0) {
        ShowError(nError);
        return false;
    }
    // Too little space only warns: No is the default, and Yes goes on anyway.
    if (!CheckSpace() && !AskYesNo(IDS_ASK_LOW_SPACE, ButtonId::No)) {
        return false;
    }
    const IFileSystem& fileSystem = GetFileSystem();
    if (fileSystem.PathExists(m_strTargetDir)) {
        if (!fileSystem.IsDirectory(m_strTargetDir)) {
            ShowError(IDS_ERR_DIR_IS_FILE);
            return false;
        }
        return true;
    }
    if (!AskYesNo(IDS_ASK_CREATE_DIR, ButtonId::Yes)) {
        return false;
    }
    // The separator at the end makes the last level be created too.
    if (!CreateDirectoryPath(m_strTargetDir + kPathSeparator)) {
        ShowError(IDS_ERR_DIR_CREATE);
        return false;
    }
    return true;
}
