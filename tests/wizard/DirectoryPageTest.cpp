/*
 * Tests the target directory page: the size text it formats, the checks Next runs on a typed path,
 * the space shown while typing, browsing, the banner hint and a forced target. Rows write the
 * typed path with '@' for the test's folder, which Expand replaces. They list the expected message
 * boxes in order, along with the answers the script gives to the questions among them. Each test
 * scripts input on m_ui, runs the wizard, then compares snapshots, message boxes and refused
 * input.
 */
#include <gtest/gtest.h>

#include "WizardTestFixture.h"

namespace WizardTest {
namespace {

struct CSizeCase {
    std::int64_t m_nBytes;
    const char* m_pszText;
};

class FormatSize : public testing::TestWithParam<CSizeCase> {};

TEST_P(FormatSize, ShowsUnitsFromOneThousandOnAndEveryDigitGroup) {
    EXPECT_EQ(CPageDir::FormatSize(GetParam().m_nBytes), GetParam().m_pszText);
}

// 0 gives "Unknown". Any other size is divided by 1024 per unit and shown to three decimals, with
// the byte count in groups of three. A unit stays below 1000: 1000000 bytes is 976.56 kB and stays
// in kB, while 1025024 bytes is 1001 kB and becomes 1025024/1048576 = 0.978 MB. GB is the largest
// unit, so 2000000000000000 bytes shows 1862645.149 GB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatSize,
    testing::Values(CSizeCase{0, "Unknown"}, CSizeCase{1, "0.001 kB  (1  bytes)"},
                    CSizeCase{500, "0.488 kB  (500  bytes)"}, CSizeCase{816, "0.797 kB  (816  bytes)"},
                    CSizeCase{1000, "0.977 kB  (1 000  bytes)"}, CSizeCase{1023, "0.999 kB  (1 023  bytes)"},
                    // From 1 kB on, whole kilobytes.
                    CSizeCase{1024, "1.000 kB  (1 024  bytes)"}, CSizeCase{2047, "1.000 kB  (2 047  bytes)"},
                    CSizeCase{-816, "-0.797 kB  (18 446 744 073 709 550 800  bytes)"},
                    CSizeCase{1000000, "976.000 kB  (1 000 000  bytes)"},
                    CSizeCase{1025024, "0.978 MB  (1 025 024  bytes)"},
                    CSizeCase{1048576, "1.000 MB  (1 048 576  bytes)"},
                    CSizeCase{1234567, "1.177 MB  (1 234 567  bytes)"},
                    // Exactly halfway between two thousandths: the even one.
                    CSizeCase{1114112, "1.062 MB  (1 114 112  bytes)"},
                    CSizeCase{1245184, "1.188 MB  (1 245 184  bytes)"},
                    CSizeCase{5000000000, "4.657 GB  (5 000 000 000  bytes)"},
                    CSizeCase{2000000000000000, "1862645.149 GB  (2 000 000 000 000 000  bytes)"}));

// Placeholders in the rows: '@' is the test's own folder, which holds the
// file "file" and the directory "existing".
std::string Expand(const std::string& text, const fs::path& dir) {
    std::string expanded;
    for (const char c : text) {
        expanded += c == '@' ? dir.string() : std::string(1, c);
    }
    return expanded;
}

// One expected message box: its message id, icon, buttons and default button.
struct CBoxExpectation {
    int m_nMessage;
    EMessageBoxIcon m_eIcon;
    EMessageBoxButtons m_eButtons;
    int m_nDefault;
};

const CBoxExpectation kInvalid{IDS_ERR_DIR_INVALID, EMessageBoxIcon::Stop, EMessageBoxButtons::Ok, ButtonId::Ok};
const CBoxExpectation kRelative{IDS_ERR_DIR_RELATIVE, EMessageBoxIcon::Stop, EMessageBoxButtons::Ok, ButtonId::Ok};
const CBoxExpectation kIsFile{IDS_ERR_DIR_IS_FILE, EMessageBoxIcon::Stop, EMessageBoxButtons::Ok, ButtonId::Ok};
const CBoxExpectation kCreateFailed{IDS_ERR_DIR_CREATE, EMessageBoxIcon::Stop, EMessageBoxButtons::Ok, ButtonId::Ok};
// Of the two questions, low space defaults to No and creating the folder defaults to Yes.
const CBoxExpectation kLowSpace{IDS_ASK_LOW_SPACE, EMessageBoxIcon::None, EMessageBoxButtons::YesNo, ButtonId::No};
const CBoxExpectation kCreate{IDS_ASK_CREATE_DIR, EMessageBoxIcon::None, EMessageBoxButtons::YesNo, ButtonId::Yes};

// m_nRequired becomes RequiredSpace and is judged against the 5000 free bytes the test sets.
// m_answers needs one entry for each YesNo box in m_boxes.
struct CCheckCase {
    const char* m_pszName;
    const char* m_pszTyped;
    std::int64_t m_nRequired;
    std::vector<int> m_answers; // to the questions among the boxes, in order
    std::vector<CBoxExpectation> m_boxes;
    // Where the page stored the path when Next left it; nullptr: it stayed.
    const char* m_pszStored;
};

class DirectoryChecks : public CWizardTest, public testing::WithParamInterface<CCheckCase> {};

// Next runs the checks in order, each failure with its own message box; a
// page that passes is left with the trimmed path (the run then fails at
// once: the archive has no payload, so nothing is written anywhere).
TEST_P(DirectoryChecks, NextChecksThePathInOrder) {
    const CCheckCase& row = GetParam();
    WriteFile(m_dir.Path() / "file", "x");
    fs::create_directory(m_dir.Path() / "existing");
    // With no archive, a page that passes starts a run that fails at once. That run's one message
    // box is answered OK and counted on top of m_boxes.
    m_bWithArchive = false;
    m_fileSystem.m_free = 5000;
    AddSetting("RequiredSpace=" + std::to_string(row.m_nRequired));

    m_ui.Type(IDC_DIR_TARGET, Expand(row.m_pszTyped, m_dir.Path())).Press(EWizardButton::Next);
    // Every box gets an answer: the row's for the questions, OK for the rest.
    auto answer = row.m_answers.begin();
    for (const CBoxExpectation& box : row.m_boxes) {
        // An OK box takes OK, and each YesNo box takes the row's next answer.
        m_ui.Answer(box.m_eButtons == EMessageBoxButtons::Ok ? ButtonId::Ok : *answer++);
    }
    if (row.m_pszStored != nullptr) {
        m_ui.Answer(ButtonId::Ok) // the failed run
            .Call([&] { EXPECT_EQ(PageDir().m_strTargetDir, Expand(row.m_pszStored, m_dir.Path())); });
    } else {
        // A refused path keeps the page open, with focus on the overwrite control.
        m_ui.Call([this] { EXPECT_EQ(m_pWizard->GetActivePage()->GetFocusId(), IDC_DIR_OVERWRITE); });
    }
    m_ui.Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    const auto& shown = m_ui.GetMessageBoxes();
    const std::size_t nExpected = row.m_boxes.size() + (row.m_pszStored != nullptr ? 1 : 0);
    ASSERT_EQ(shown.size(), nExpected) << m_ui.LogText();
    for (std::size_t i = 0; i < row.m_boxes.size(); ++i) {
        const CBoxExpectation& expected = row.m_boxes[i];
        EXPECT_EQ(shown[i].m_box.m_strText, Message(expected.m_nMessage));
        EXPECT_EQ(shown[i].m_box.m_eIcon, expected.m_eIcon) << expected.m_nMessage;
        EXPECT_EQ(shown[i].m_box.m_eButtons, expected.m_eButtons) << expected.m_nMessage;
        EXPECT_EQ(shown[i].m_box.GetDefaultButton(), expected.m_nDefault) << expected.m_nMessage;
    }
    // The run page is reached exactly in the rows that store a path.
    EXPECT_EQ(Reached(IDD_PAGE_RUN), row.m_pszStored != nullptr);
}

// Blanks, a bracketed folder name and a relative path are refused, and so is an existing file. A
// missing folder asks to be created, and a creation under a file adds a second box. Low space is
// asked whenever RequiredSpace reaches the 5000 free bytes, and it comes before the create
// question; 4999 passes. Trimming drops blanks and trailing separators, but "///" still leaves
// "/".
const CCheckCase kChecks[] = {
    {"Blanks", "   ", 0, {}, {kInvalid}, nullptr},
    {"FolderMacro", "[MyDocuments]/Demo", 0, {}, {kInvalid}, nullptr},
    {"Relative", "Data/Demo", 0, {}, {kRelative}, nullptr},
    {"ExistingFile", "@/file", 0, {}, {kIsFile}, nullptr},
    {"MissingDeclined", "@/New/Deeper", 0, {ButtonId::No}, {kCreate}, nullptr},
    {"MissingCreated", "@/New/Deeper", 0, {ButtonId::Yes}, {kCreate}, "@/New/Deeper"},
    {"CreationFails", "@/file/sub", 0, {ButtonId::Yes}, {kCreate, kCreateFailed}, nullptr},
    {"BlanksAndSeparatorsTrimmed", " @/existing// ", 0, {}, {}, "@/existing"},
    {"RootKeepsItsSeparator", "///", 0, {}, {}, "/"},
    {"LowSpaceDeclined", "@/existing", 5000, {ButtonId::No}, {kLowSpace}, nullptr},
    {"LowSpaceAccepted", "@/existing", 5000, {ButtonId::Yes}, {kLowSpace}, "@/existing"},
    {"LowSpaceThenMissing", "@/New", 6000, {ButtonId::Yes, ButtonId::Yes}, {kLowSpace, kCreate}, "@/New"},
    {"EnoughSpace", "@/existing", 4999, {}, {}, "@/existing"},
};

INSTANTIATE_TEST_SUITE_P(Checks, DirectoryChecks, testing::ValuesIn(kChecks),
                         CCaseName());

// m_free is what the test file system reports, with nullopt standing for a failed query.
struct CSpaceCase {
    const char* m_pszName;
    std::int64_t m_nRequired;
    std::optional<std::uint64_t> m_free;
    const char* m_pszTyped;
    const char* m_pszAvailable;
    const char* m_pszVerdict; // nullptr: hidden
};

class SpaceDisplay : public CWizardTest, public testing::WithParamInterface<CSpaceCase> {};

TEST_P(SpaceDisplay, FollowsTheTypedPath) {
    const CSpaceCase& row = GetParam();
    fs::create_directory(m_dir.Path() / "existing");
    m_fileSystem.m_free = row.m_free;
    AddSetting("RequiredSpace=" + std::to_string(row.m_nRequired));
    m_ui.Type(IDC_DIR_TARGET, Expand(row.m_pszTyped, m_dir.Path())).Call([&] {
        const auto& page = m_ui.GetSnapshots().back();
        // The required text is FormatSize of RequiredSpace whatever the path, so 0 shows
        // "Unknown".
        EXPECT_EQ(page.Find(IDC_DIR_REQUIRED)->m_strText, CPageDir::FormatSize(row.m_nRequired));
        EXPECT_EQ(page.Find(IDC_DIR_AVAILABLE)->m_strText, row.m_pszAvailable);
        EXPECT_EQ(page.Find(IDC_DIR_VERDICT)->m_bVisible, row.m_pszVerdict != nullptr);
        if (row.m_pszVerdict != nullptr) {
            EXPECT_EQ(page.Find(IDC_DIR_VERDICT)->m_strText, row.m_pszVerdict);
        }
    });
    m_ui.Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
}

// Available shows "n/a" for a failed query, a relative path or zero free bytes. The verdict needs
// a known requirement and a known amount, and it reads "OK" only when free exceeds required, so
// 2000 of 2000 is not enough. 2000 bytes shows 1.000 kB because of whole kilobytes, and a missing
// tail under "existing" gets existing's space.
const CSpaceCase kSpaces[] = {
    {"UnknownRequirement", 0, 1073741824, "@/existing", "1.000 GB  (1 073 741 824  bytes)", nullptr},
    {"FailedQuery", 1234567, std::nullopt, "@/existing", "n/a", nullptr},
    {"RelativeText", 1234567, 1073741824, "existing", "n/a", nullptr},
    {"FullDrive", 1234567, 0, "@/existing", "n/a", nullptr},
    {"Enough", 1000, 2000, "@/existing/New/Deeper", "1.000 kB  (2 000  bytes)", "OK"},
    {"EqualIsNotEnough", 2000, 2000, "@/existing", "1.000 kB  (2 000  bytes)", "not enough space"},
};

INSTANTIATE_TEST_SUITE_P(Spaces, SpaceDisplay, testing::ValuesIn(kSpaces),
                         CCaseName());

class DirectoryPage : public CWizardTest {};

// Free space is asked of the deepest part of the typed path that exists: "existing" for
// existing/New/Deeper, and "/" when not even the top folder exists.
TEST_F(DirectoryPage, FreeSpaceIsAskedOfTheDeepestExistingFolder) {
    fs::create_directory(m_dir.Path() / "existing");
    m_ui.Type(IDC_DIR_TARGET, (m_dir.Path() / "existing/New/Deeper").string())
        .Call([this] { EXPECT_EQ(m_fileSystem.m_strLastQuery, (m_dir.Path() / "existing").string()); })
        .Type(IDC_DIR_TARGET, "/no-such-top-folder/Demo")
        .Call([this] { EXPECT_EQ(m_fileSystem.m_strLastQuery, "/"); })
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
}

// An empty field leaves no button enabled, so Next is refused and logged without a message box.
TEST_F(DirectoryPage, EmptyFieldOffersNoNext) {
    m_ui.Type(IDC_DIR_TARGET, "")
        .Call([this] { EXPECT_EQ(m_ui.GetSnapshots().back().m_nButtons, WizardButton::None); })
        .Press(EWizardButton::Next)
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_ui.GetIgnoredInputs(), std::vector<std::string>{"press Next"});
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty());
}

// The first Browse starts at "existing", the deepest existing part of the typed path, and the
// folder chosen there fills the field. The second Browse is cancelled and leaves that text in
// place. Since "chosen" does not exist, the second Browse starts at its parent.
TEST_F(DirectoryPage, FreeTargetCanBeTypedOrBrowsed) {
    fs::create_directory(m_dir.Path() / "existing");
    const std::string chosen = (m_dir.Path() / "chosen").string();
    m_ui.Type(IDC_DIR_TARGET, (m_dir.Path() / "existing/New").string())
        .Click(IDC_DIR_BROWSE)
        .Folder(chosen)
        .Click(IDC_DIR_BROWSE)
        .Folder(std::nullopt)
        .Call([&] { EXPECT_EQ(m_ui.GetSnapshots().back().Find(IDC_DIR_TARGET)->m_strText, chosen); })
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    const auto& page = FirstSnapshot(IDD_PAGE_DIR);
    EXPECT_TRUE(page.Find(IDC_DIR_TARGET)->m_bEnabled);
    EXPECT_TRUE(page.Find(IDC_DIR_BROWSE)->m_bVisible);
    EXPECT_TRUE(page.Find(IDC_DIR_BROWSE)->m_bEnabled);
    // The field first shows the target directory, and overwrite starts unchecked.
    EXPECT_EQ(page.Find(IDC_DIR_TARGET)->m_strText, m_target.string());
    EXPECT_FALSE(page.Find(IDC_DIR_OVERWRITE)->m_bChecked);
    ASSERT_EQ(m_ui.GetFolderRequests().size(), 2u);
    EXPECT_EQ(m_ui.GetFolderRequests()[0].m_strTitle, "Select Target Directory");
    EXPECT_EQ(m_ui.GetFolderRequests()[0].m_strInitialPath, (m_dir.Path() / "existing").string());
    EXPECT_EQ(m_ui.GetFolderRequests()[1].m_strInitialPath, m_dir.Path().string());
}

class BannerHint : public CWizardTest, public testing::WithParamInterface<bool> {};

// The subtitle must end with the text of the forced or the free hint control, read from the page's
// dialog template.
TEST_P(BannerHint, DescriptionEndsWithTheHintThatFits) {
    const bool bForced = GetParam();
    if (bForced) {
        AddSetting("TargetDirForced=1");
    }
    std::string subtitle;
    m_ui.Call([&] { subtitle = m_pWizard->GetActivePage()->GetBanner().m_strSubtitle; }).Close();
    ASSERT_TRUE(RunWizard());
    const std::string hint(
        FindDialogTemplate(IDD_PAGE_DIR)->FindControl(bForced ? IDC_DIR_HINT_FORCED : IDC_DIR_HINT_FREE)->m_strText);
    EXPECT_EQ(subtitle, "The archive will be extracted to directory specified below. " + hint);
}

INSTANTIATE_TEST_SUITE_P(Forced, BannerHint, testing::Bool());

// With a forced target the field is disabled, and typing and Browse are refused. Next still asks
// to create the missing folder, and the files land in the forced directory.
TEST_F(DirectoryPage, ForcedTargetCannotBeChangedButIsStillChecked) {
    const fs::path forced = m_dir.Path() / "Forced";
    SetTargetDirSetting(forced.string());
    AddSetting("TargetDirForced=1");
    m_ui.Type(IDC_DIR_TARGET, "/elsewhere")
        .Click(IDC_DIR_BROWSE)
        .Press(EWizardButton::Next)
        .Answer(ButtonId::Yes)
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    const auto& page = FirstSnapshot(IDD_PAGE_DIR);
    EXPECT_FALSE(page.Find(IDC_DIR_TARGET)->m_bEnabled);
    EXPECT_FALSE(page.Find(IDC_DIR_BROWSE)->m_bVisible);
    EXPECT_EQ(m_ui.GetIgnoredInputs(), (std::vector<std::string>{"type 1011 \"/elsewhere\"", "click 1012"}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message(IDS_ASK_CREATE_DIR)});
    EXPECT_EQ(ReadFile(forced / "readme.txt"), "Read me first.\n");
}

} // namespace
} // namespace WizardTest
