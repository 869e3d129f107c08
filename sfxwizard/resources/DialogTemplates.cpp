/*
 * Holds every dialog of the wizard as constexpr data: one array of control templates per dialog, a
 * CDialogTemplate that sees its array through a span, and one table of pointers that the lookups
 * search front to back. All of it has static storage, so the string_views, spans and pointers
 * handed out stay valid for the program's whole run. Control numbers repeat across dialogs (1002
 * is the password field, the licence text and a directory hint), so a control is found through its
 * dialog's template, never across all of them.
 */
#include <array>

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"

namespace {

using K = EControlKind;
namespace S = ControlStyle;

// The five pages share the size of the banner carriers: control 1000 spans
// the top band of 275 x 35 units, control 1001 sits inside it.

constexpr std::array kPagePwd{
    CControlTemplate{IDC_TITLE, K::Static, "Password is required", 0, 0, 275, 35},
    CControlTemplate{IDC_SUBTITLE, K::Static, "This archive is encrypted and is protected by a password.", 0, 10,
                     182, 8},
    CControlTemplate{IDC_STATIC, K::Static, "&Password:", 5, 48, 34, 12, S::VCentre},
    CControlTemplate{IDC_PWD_PASSWORD, K::Edit, "", 45, 48, 225, 12,
                     S::Border | S::TabStop | S::AutoHScroll | S::Password},
};

// The accept button carries Group and the decline button does not, so both fall into one group and
// checking either unchecks the other; neither starts checked here, leaving the choice to the page.
constexpr std::array kPageLic{
    CControlTemplate{IDC_TITLE, K::Static, "License Agreement", 0, 0, 275, 35},
    CControlTemplate{IDC_SUBTITLE, K::Static,
                     "Please read the following license agreement carefully. In case you do not accept the terms "
                     "of the agreement, press the Cancel button now and stop using this software.",
                     0, 10, 270, 15},
    CControlTemplate{IDC_LIC_TEXT, K::Edit, "", 0, 40, 275, 85,
                     S::MultiLine | S::ReadOnly | S::Border | S::VScroll},
    CControlTemplate{IDC_LIC_ACCEPT, K::RadioButton, "I accept the terms of the license agreement", 0, 130, 152, 10,
                     S::Group | S::TabStop},
    CControlTemplate{IDC_LIC_DECLINE, K::RadioButton, "I do not accept the terms of the license agreement", 0, 140,
                     174, 10},
};

// Both hints share the subtitle's rectangle (0, 10, 275 x 24) and start hidden, so which text
// shows in that band depends on which controls the page reveals or hides. Group on the target
// field starts a new tab group after the banner texts, and the verdict beside the available-space
// field starts hidden.
constexpr std::array kPageDir{
    CControlTemplate{IDC_TITLE, K::Static, "Select Target Directory and Extract the Archive", 0, 0, 275, 35},
    CControlTemplate{IDC_SUBTITLE, K::Static, "The archive will be extracted to directory specified below. ", 0, 10,
                     275, 24},
    CControlTemplate{IDC_DIR_HINT_FREE, K::Static,
                     "You can change the target directory by typing a new path to the edit box or by clicking the "
                     "Browse button.",
                     0, 10, 275, 24, S::Hidden},
    CControlTemplate{IDC_DIR_HINT_FORCED, K::Static,
                     "The author of the archive selected the destination path as fixed. You are not allowed to "
                     "change the target directory.",
                     0, 10, 275, 24, S::Hidden},
    CControlTemplate{IDC_STATIC, K::Static, "Target &Directory:", 5, 42, 100, 8},
    CControlTemplate{IDC_DIR_TARGET, K::Edit, "", 5, 52, 215, 12,
                     S::Border | S::TabStop | S::AutoHScroll | S::Group},
    CControlTemplate{IDC_DIR_BROWSE, K::PushButton, "Bro&wse...", 225, 51, 50, 14, S::TabStop},
    CControlTemplate{IDC_DIR_OVERWRITE, K::CheckBox, "Overwrite Existing Files", 5, 72, 150, 10, S::TabStop},
    CControlTemplate{IDC_STATIC, K::Static, "Disk Space Required:", 5, 92, 75, 12, S::VCentre},
    CControlTemplate{IDC_DIR_REQUIRED, K::Edit, "", 85, 92, 135, 12, S::ReadOnly | S::Border | S::AutoHScroll},
    CControlTemplate{IDC_STATIC, K::Static, "Disk Space Available:", 5, 108, 75, 12, S::VCentre},
    CControlTemplate{IDC_DIR_AVAILABLE, K::Edit, "", 85, 108, 135, 12, S::ReadOnly | S::Border | S::AutoHScroll},
    CControlTemplate{IDC_DIR_VERDICT, K::Static, "Not enough space", 225, 108, 50, 12, S::Hidden | S::VCentre},
    CControlTemplate{IDC_STATIC, K::Static, "Press \"Next\" to Extract the Archive", 5, 136, 270, 8},
};

// The status line 1018 gets its path-ellipsis style from the page at
// initialisation, not from here.
constexpr std::array kPageRun{
    CControlTemplate{IDC_TITLE, K::Static, "Decompression in Progress...", 0, 0, 275, 35},
    CControlTemplate{IDC_SUBTITLE, K::Static,
                     "Please wait until the archive is decompressed and extracted to your disk.", 0, 10, 275, 20},
    CControlTemplate{IDC_RUN_STATUS, K::Static, "...", 0, 60, 275, 8},
    CControlTemplate{IDC_RUN_PROGRESS, K::ProgressBar, "", 0, 74, 275, 13, S::Border},
    CControlTemplate{IDC_RUN_RESTART, K::PushButton, "&Restart!", 225, 95, 50, 14, S::Hidden | S::TabStop},
    CControlTemplate{IDC_RUN_ABORT, K::PushButton, "&Abort", 225, 115, 50, 14, S::Hidden | S::TabStop},
    CControlTemplate{IDC_RUN_HINT, K::Static, "Press the 'Restart' button to try again ---->", 5, 95, 215, 13,
                     S::AlignRight | S::VCentre},
};

// The autorun check box text holds the "%1" marker, the same marker that FormatWithInsert
// replaces, and the box starts hidden.
constexpr std::array kPageFin{
    CControlTemplate{IDC_TITLE, K::Static, "Archive Extracted Successfully.", 0, 0, 275, 35},
    CControlTemplate{IDC_SUBTITLE, K::Static,
                     "The archive decompression process finished successfully. You can find the files in your "
                     "target directory.",
                     0, 10, 275, 20},
    CControlTemplate{IDC_STATIC, K::Static, "Thank you for using our product.", 5, 45, 265, 8},
    CControlTemplate{IDC_FIN_AUTORUN, K::CheckBox, "Open AutoRun File (%1)", 5, 65, 265, 10,
                     S::Hidden | S::TabStop},
    // Where the files went: the target directory, filled in by the page.
    CControlTemplate{IDC_STATIC, K::Static, "Target Directory:", 5, 85, 75, 12, S::VCentre},
    CControlTemplate{IDC_FIN_TARGET, K::Edit, "", 85, 85, 185, 12, S::ReadOnly | S::Border | S::AutoHScroll},
    CControlTemplate{IDC_STATIC, K::Static, "Press \"Finish\" to Exit", 5, 136, 265, 8},
};

// No default push button: Enter does nothing until the user tabs to one,
// and Yes, first in tab order, has the focus when the prompt opens.
constexpr std::array kOverwrite{
    CControlTemplate{IDC_OVW_YES, K::PushButton, "Yes", 33, 60, 50, 14, S::Group | S::TabStop},
    CControlTemplate{IDC_OVW_YES_TO_ALL, K::PushButton, "Yes to All", 89, 60, 50, 14, S::TabStop},
    CControlTemplate{IDC_OVW_SKIP, K::PushButton, "Skip", 143, 60, 50, 14, S::TabStop},
    CControlTemplate{IDC_OVW_SKIP_ALL, K::PushButton, "Skip All", 199, 60, 50, 14, S::TabStop},
    CControlTemplate{IDC_OVW_CANCEL, K::PushButton, "Cancel", 253, 60, 50, 14, S::TabStop},
    CControlTemplate{IDC_OVW_TEXT, K::Static, "Msg", 43, 13, 283, 42},
    CControlTemplate{IDC_STATIC, K::Icon, "", 10, 12, 20, 20, S::None, IDI_OVERWRITE},
};

// Every dialog uses this font at 8 points, and every position and size is in dialog units of that
// font, so changing either rescales all six dialogs at once.
constexpr std::string_view kFont = "MS Sans Serif";

// Each page dialog is 151 units tall, the page controls stay within 275 units across (for example
// the Browse button at x 225 plus width 50 reaches exactly 275), and the password and licence
// dialogs are 277 wide.
constexpr CDialogTemplate kTemplatePwd{IDD_PAGE_PWD, "Enter Password", 277, 151, kFont, 8, kPagePwd};
constexpr CDialogTemplate kTemplateLic{IDD_PAGE_LIC, "License Conditions", 277, 151, kFont, 8, kPageLic};
constexpr CDialogTemplate kTemplateDir{IDD_PAGE_DIR, "Target Directory", 275, 151, kFont, 8, kPageDir};
constexpr CDialogTemplate kTemplateRun{IDD_PAGE_RUN, "Run", 275, 151, kFont, 8, kPageRun};
constexpr CDialogTemplate kTemplateFin{IDD_PAGE_FIN, "Finished", 275, 151, kFont, 8, kPageFin};
// The overwrite prompt is 337 x 81 units: its message text ends at x 43 + 283 = 326, and its
// button row ends at y 60 + 14 = 74.
constexpr CDialogTemplate kTemplateOverwrite{IDD_OVERWRITE, "Overwrite?", 337, 81, kFont, 8, kOverwrite};

// Kept in ascending number order (129 to 133, then 135), which is the order AllDialogTemplates
// promises; the explicit count must match the list, because the lookup dereferences every entry.
constexpr std::array<const CDialogTemplate*, 6> kTemplates{
    &kTemplatePwd, &kTemplateLic, &kTemplateDir, &kTemplateRun, &kTemplateFin, &kTemplateOverwrite,
};

} // namespace

// Returns the first match in template order; numbered controls are unique within each dialog, but
// IDC_STATIC (-1) repeats, so asking for it on the password page returns the "&Password:" label.
const CControlTemplate* CDialogTemplate::FindControl(int nId) const {
    for (const CControlTemplate& control : m_controls) {
        if (control.m_nId == nId) {
            return &control;
        }
    }
    return nullptr;
}

// A linear search over six entries; a number not in the table, such as 134, gives nullptr.
const CDialogTemplate* FindDialogTemplate(int nId) {
    for (const CDialogTemplate* pTemplate : kTemplates) {
        if (pTemplate->m_nId == nId) {
            return pTemplate;
        }
    }
    return nullptr;
}

// A span over the static pointer table, valid for the whole run and never containing null.
std::span<const CDialogTemplate* const> AllDialogTemplates() {
    return kTemplates;
}
