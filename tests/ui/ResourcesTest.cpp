/*
 * Checks the built-in dialog templates and the string table against fixed tables of expected
 * values. kDialogs gives each template's caption and size, and kControls gives the controls of
 * each page, matched by id and exact text. Further tests check layout bounds, the overwrite
 * prompt's icon and button styles, and a status line's style. The string tests pin each message's
 * text and the way FormatWithInsert fills its %1 markers.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "resources/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

namespace S = ControlStyle;
using K = EControlKind;

// One expected template: its id, its caption and its size in dialog units.
struct CDialogCase {
    int m_nId;
    std::string_view m_strCaption;
    int m_nWidth;
    int m_nHeight;
};

// The six templates that must exist. Because the test below also compares the count, an extra
// template fails as well.
constexpr CDialogCase kDialogs[] = {
    {IDD_PAGE_PWD, "Enter Password", 277, 151}, {IDD_PAGE_LIC, "License Conditions", 277, 151},
    {IDD_PAGE_DIR, "Target Directory", 275, 151}, {IDD_PAGE_RUN, "Run", 275, 151},
    {IDD_PAGE_FIN, "Finished", 275, 151},        {IDD_OVERWRITE, "Overwrite?", 337, 81},
};

// SCOPED_TRACE tags every failure with the id of the template being checked.
TEST(DialogTemplates, EveryTemplateHasItsCaptionSizeAndFont) {
    for (const CDialogCase& expected : kDialogs) {
        SCOPED_TRACE(expected.m_nId);
        const CDialogTemplate* pTemplate = FindDialogTemplate(expected.m_nId);
        ASSERT_NE(pTemplate, nullptr);
        EXPECT_EQ(pTemplate->m_strCaption, expected.m_strCaption);
        EXPECT_EQ(pTemplate->m_nWidth, expected.m_nWidth);
        EXPECT_EQ(pTemplate->m_nHeight, expected.m_nHeight);
        // Every template uses the same font name and size.
        EXPECT_EQ(pTemplate->m_strFontName, "MS Sans Serif");
        EXPECT_EQ(pTemplate->m_nFontSize, 8);
    }
    EXPECT_EQ(AllDialogTemplates().size(), std::size(kDialogs));
    // An id that is not in the table gives nullptr.
    EXPECT_EQ(FindDialogTemplate(134), nullptr);
}

// A control as given for its page: kind, exact text, and, where the page
// fixes them, position and the styles that matter (x < 0: layout is free).
struct CControlCase {
    // The template that the control belongs to.
    int m_nTemplate;
    // Several controls share an id, so a case is found by its id and text together.
    int m_nId;
    K m_eKind;
    std::string_view m_strText;
    // A negative x means the page's layout is free: position and size are then not checked, and
    // the remaining layout fields are ignored.
    int m_nX = -1;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Checked only as a subset: the control may carry more bits, and 0 checks nothing.
    std::uint32_t m_nStyle = 0; // bits that must be set
};

// Texts must match exactly, trailing spaces and mnemonic ampersands included; for example, one
// text of the target page ends with a space.
const CControlCase kControls[] = {
    {IDD_PAGE_PWD, 1000, K::Static, "Password is required", 0, 0, 275, 35},
    {IDD_PAGE_PWD, 1001, K::Static, "This archive is encrypted and is protected by a password.", 0, 10, 182, 8},
    {IDD_PAGE_PWD, -1, K::Static, "&Password:", 5, 48, 34, 12, S::VCentre},
    {IDD_PAGE_PWD, 1002, K::Edit, "", 45, 48, 225, 12, S::Password | S::Border | S::TabStop | S::AutoHScroll},
    {IDD_PAGE_LIC, 1000, K::Static, "License Agreement", 0, 0, 275, 35},
    {IDD_PAGE_LIC, 1001, K::Static,
     "Please read the following license agreement carefully. In case you do not accept the terms of the "
     "agreement, press the Cancel button now and stop using this software.",
     0, 10, 270, 15},
    {IDD_PAGE_LIC, 1002, K::Edit, "", 0, 40, 275, 85, S::MultiLine | S::ReadOnly | S::Border | S::VScroll},
    {IDD_PAGE_LIC, 1010, K::RadioButton, "I accept the terms of the license agreement", 0, 130, 152, 10,
     S::Group},
    {IDD_PAGE_LIC, 1011, K::RadioButton, "I do not accept the terms of the license agreement", 0, 140, 174, 10},
    {IDD_PAGE_DIR, 1000, K::Static, "Select Target Directory and Extract the Archive", 0, 0, 275, 35},
    {IDD_PAGE_DIR, 1001, K::Static, "The archive will be extracted to directory specified below. "},
    {IDD_PAGE_DIR, 1002, K::Static,
     "You can change the target directory by typing a new path to the edit box or by clicking the Browse "
     "button.",
     -1, 0, 0, 0, S::Hidden},
    {IDD_PAGE_DIR, 1003, K::Static,
     "The author of the archive selected the destination path as fixed. You are not allowed to change the "
     "target directory.",
     -1, 0, 0, 0, S::Hidden},
    {IDD_PAGE_DIR, 1011, K::Edit, ""},
    {IDD_PAGE_DIR, 1012, K::PushButton, "Bro&wse..."},
    {IDD_PAGE_DIR, 1022, K::CheckBox, "Overwrite Existing Files"},
    {IDD_PAGE_DIR, 1013, K::Edit, "", -1, 0, 0, 0, S::ReadOnly},
    {IDD_PAGE_DIR, 1014, K::Edit, "", -1, 0, 0, 0, S::ReadOnly},
    {IDD_PAGE_DIR, 1016, K::Static, "Not enough space", -1, 0, 0, 0, S::Hidden},
    {IDD_PAGE_RUN, 1000, K::Static, "Decompression in Progress...", 0, 0, 275, 35},
    {IDD_PAGE_RUN, 1001, K::Static, "Please wait until the archive is decompressed and extracted to your disk.", 0,
     10, 275, 20},
    {IDD_PAGE_RUN, 1018, K::Static, "...", 0, 60, 275, 8},
    {IDD_PAGE_RUN, 1017, K::ProgressBar, "", 0, 74, 275, 13, S::Border},
    {IDD_PAGE_RUN, 1019, K::PushButton, "&Restart!", 225, 95, 50, 14, S::Hidden},
    {IDD_PAGE_RUN, 1020, K::PushButton, "&Abort", 225, 115, 50, 14, S::Hidden},
    {IDD_PAGE_RUN, 1030, K::Static, "Press the 'Restart' button to try again ---->", 5, 95, 215, 13,
     S::AlignRight | S::VCentre},
    {IDD_PAGE_FIN, 1000, K::Static, "Archive Extracted Successfully."},
    {IDD_PAGE_FIN, 1001, K::Static,
     "The archive decompression process finished successfully. You can find the files in your target "
     "directory."},
    {IDD_PAGE_FIN, 1021, K::CheckBox, "Open AutoRun File (%1)", -1, 0, 0, 0, S::Hidden},
    {IDD_OVERWRITE, 6, K::PushButton, "Yes", 33, 60, 50, 14},
    {IDD_OVERWRITE, 1024, K::PushButton, "Yes to All", 89, 60, 50, 14},
    {IDD_OVERWRITE, 7, K::PushButton, "Skip", 143, 60, 50, 14},
    {IDD_OVERWRITE, 1026, K::PushButton, "Skip All", 199, 60, 50, 14},
    {IDD_OVERWRITE, 2, K::PushButton, "Cancel", 253, 60, 50, 14},
    {IDD_OVERWRITE, 1025, K::Static, "Msg", 43, 13, 283, 42},
};

// Returns the first control that has both this id and this text, or nullptr. The id alone would be
// ambiguous for ids that several controls share.
const CControlTemplate* FindByText(const CDialogTemplate& dialog, int nId, std::string_view text) {
    for (const CControlTemplate& control : dialog.m_controls) {
        if (control.m_nId == nId && control.m_strText == text) {
            return &control;
        }
    }
    return nullptr;
}

TEST(DialogTemplates, EveryNamedControlHasItsKindTextPlaceAndStyle) {
    for (const CControlCase& expected : kControls) {
        // The trace names the template, id and text, so a failing row can be told apart from the
        // others.
        SCOPED_TRACE(std::to_string(expected.m_nTemplate) + "/" + std::to_string(expected.m_nId) + " " +
                     std::string(expected.m_strText));
        const CDialogTemplate* pDialog = FindDialogTemplate(expected.m_nTemplate);
        ASSERT_NE(pDialog, nullptr);
        const CControlTemplate* pControl = FindByText(*pDialog, expected.m_nId, expected.m_strText);
        ASSERT_NE(pControl, nullptr);
        EXPECT_EQ(pControl->m_eKind, expected.m_eKind);
        // Passes when every expected bit is set, whatever other bits the control has.
        EXPECT_EQ(pControl->m_nStyle & expected.m_nStyle, expected.m_nStyle);
        if (expected.m_nX >= 0) {
            EXPECT_EQ(pControl->m_nX, expected.m_nX);
            EXPECT_EQ(pControl->m_nY, expected.m_nY);
            EXPECT_EQ(pControl->m_nWidth, expected.m_nWidth);
            EXPECT_EQ(pControl->m_nHeight, expected.m_nHeight);
        }
    }
}

TEST(DialogTemplates, FixedTextsOfTheTargetAndFinishPagesArePresent) {
    // These labels have no id of their own, so they are looked up by their text under IDC_STATIC.
    const std::pair<int, std::string_view> texts[] = {
        {IDD_PAGE_DIR, "Target &Directory:"},
        {IDD_PAGE_DIR, "Disk Space Required:"},
        {IDD_PAGE_DIR, "Disk Space Available:"},
        {IDD_PAGE_DIR, "Press \"Next\" to Extract the Archive"},
        {IDD_PAGE_FIN, "Thank you for using our product."},
        {IDD_PAGE_FIN, "Press \"Finish\" to Exit"},
    };
    for (const auto& [nTemplate, text] : texts) {
        SCOPED_TRACE(text);
        const CControlTemplate* pControl = FindByText(*FindDialogTemplate(nTemplate), IDC_STATIC, text);
        ASSERT_NE(pControl, nullptr);
        EXPECT_EQ(pControl->m_eKind, K::Static);
    }
}

// Every control must lie fully inside its dialog and have a positive width and height.
TEST(DialogTemplates, ControlsLieInsideTheirDialogAndFreeLayoutsStayBelowTheBanner) {
    for (const CDialogTemplate* pDialog : AllDialogTemplates()) {
        for (const CControlTemplate& control : pDialog->m_controls) {
            SCOPED_TRACE(std::to_string(pDialog->m_nId) + "/" + std::string(control.m_strText));
            EXPECT_GE(control.m_nX, 0);
            EXPECT_GE(control.m_nY, 0);
            EXPECT_GT(control.m_nWidth, 0);
            EXPECT_GT(control.m_nHeight, 0);
            EXPECT_LE(control.m_nX + control.m_nWidth, pDialog->m_nWidth);
            EXPECT_LE(control.m_nY + control.m_nHeight, pDialog->m_nHeight);
            // On the two free-layout pages, no control may cross the banner line at y 35. A
            // control at y 30 with height 8 ends at 38 and fails, while one at y 10 with height 20
            // ends at 30 and passes.
            const bool bFreeLayout = pDialog->m_nId == IDD_PAGE_DIR || pDialog->m_nId == IDD_PAGE_FIN;
            const bool bBannerText = control.m_nY < 35 && control.m_nY + control.m_nHeight <= 35;
            if (bFreeLayout) {
                EXPECT_TRUE(bBannerText || control.m_nY >= 35);
            }
        }
    }
}

// The icon is the last control, at 10,12 in dialog units.
TEST(DialogTemplates, OverwritePromptHasItsIconAndNoDefaultButton) {
    const CDialogTemplate& dialog = *FindDialogTemplate(IDD_OVERWRITE);
    const CControlTemplate& icon = dialog.m_controls.back();
    EXPECT_EQ(icon.m_eKind, K::Icon);
    EXPECT_EQ(icon.m_nIconId, IDI_OVERWRITE);
    EXPECT_EQ(icon.m_nX, 10);
    EXPECT_EQ(icon.m_nY, 12);
    // Tab order is the order of the answers, Yes first.
    EXPECT_EQ(dialog.m_controls.front().m_nId, 6);
    // No control of the prompt carries the default push button style.
    for (const CControlTemplate& control : dialog.m_controls) {
        EXPECT_EQ(control.m_nStyle & S::DefPushButton, 0u) << control.m_strText;
    }
}

// The template leaves PathEllipsis off, so the style has to be added to the live control at run
// time.
TEST(DialogTemplates, StatusLineGetsItsPathEllipsisFromThePageNotTheTemplate) {
    const CControlTemplate* pStatus = FindDialogTemplate(IDD_PAGE_RUN)->FindControl(IDC_RUN_STATUS);
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->m_nStyle & S::PathEllipsis, 0u);
}

// Each listed id must give exactly its text, and an id with no entry, such as 209, gives an empty
// string rather than failing.
TEST(StringTable, EveryMessageHasItsExactText) {
    const std::pair<int, std::string_view> strings[] = {
        {200, "Could not load an archive project (file corrupted?)"},
        {201, "Wrong password."},
        {202, "The target directory path is invalid."},
        {203, "The target directory path must not be relative."},
        {204, "The target directory must not be an existing file path."},
        {205, "Could not create the target directory."},
        {206, "Error extracting the archive. Error occurred when %1."},
        {207, "You have aborted the decompression process. The archive is not completely extracted."},
        {208, "Could not open the \"Auto Run\" file (%1)."},
        {270, "Reading the archive"},
        {271, "Creating directory %1"},
        {272, "Extracting %1"},
        {273, "Decrypting... (this may take a while)"},
        {300, "There is not enough free space left on the target drive. Continue anyway?"},
        {301, "The destination file '%1' already exists.\n\nOverwrite this file?"},
        {302, "Could not overwrite existing file '%1'.\n\nContinue?"},
        {303, "The target directory does not exist. Do you want to create it?"},
        {500, "OK"},
        {501, "not enough space"},
        {502, "Corvadex"},
        {503, "Select Target Directory"},
    };
    for (const auto& [nId, text] : strings) {
        EXPECT_EQ(GetResourceString(nId), text) << nId;
    }
    EXPECT_EQ(GetResourceString(209), "");
}

// Every %1 is replaced, and the inserted text is never scanned again, so markers inside it
// survive. Other markers, such as %2 and a lone %, are left alone, and an empty insert simply
// removes the marker.
TEST(StringTable, InsertReplacesEveryMarkerAndStaysUnchanged) {
    struct CCase {
        std::string_view m_pattern;
        std::string_view m_insert;
        std::string_view m_expected;
    };
    const CCase cases[] = {
        {"Extracting %1", "docs\\a.txt", "Extracting docs\\a.txt"},
        {"%1 and %1", "x", "x and x"},
        {"no marker", "x", "no marker"},
        {"(%1)", "", "()"},
        {"'%1'", "100% %1 %%", "'100% %1 %%'"}, // the insert is never re-read
        {"%2 %", "x", "%2 %"},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(FormatWithInsert(c.m_pattern, c.m_insert), c.m_expected) << c.m_pattern;
    }
    // FormatResourceString looks up the id and then inserts the text the same way.
    EXPECT_EQ(FormatResourceString(IDS_ERR_AUTORUN, "readme.txt"), "Could not open the \"Auto Run\" file (readme.txt).");
}

} // namespace
