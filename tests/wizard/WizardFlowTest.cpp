#include <gtest/gtest.h>

#include <map>

#include "ProgramFile.h"
#include "WizardTestFixture.h"
#include "wizard/SfxApp.h"

namespace WizardTest {
namespace {

using B = std::uint32_t;
constexpr B kBack = WizardButton::Back;
constexpr B kNext = WizardButton::Next;
constexpr B kFinish = WizardButton::Finish;

struct CShape {
    const char* m_pszName;
    bool m_bPassword;
    bool m_bLicense;
    std::vector<int> m_pages;
    // The wizard buttons that each page waiting for input showed first.
    std::map<int, B> m_buttons;
    // The licence page's buttons once "I accept" is chosen.
    B m_acceptedButtons;
};

class WizardShape : public CWizardTest, public testing::WithParamInterface<CShape> {};
class Wizard : public CWizardTest {};

// Every shape is walked forward to the end: its pages, each page's buttons,
// the run page's buttons before it started the run, and the title.
TEST_P(WizardShape, PagesAndButtonsFollowTheArchive) {
    const CShape& shape = GetParam();
    if (shape.m_bPassword) {
        ProtectWithPassword();
        m_ui.Type(IDC_PWD_PASSWORD, kPassword).Press(EWizardButton::Next);
    }
    if (shape.m_bLicense) {
        SetLicense("Terms.\nMore terms.\n");
        m_ui.Press(EWizardButton::Next) // refused: nothing is accepted yet
            .Click(IDC_LIC_ACCEPT)
            .Call([this, &shape] { EXPECT_EQ(m_pWizard->GetWizardButtons(), shape.m_acceptedButtons); })
            .Press(EWizardButton::Next);
    }
    m_ui.Press(EWizardButton::Next).Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();

    EXPECT_EQ(m_result, ESheetResult::Finished);
    EXPECT_EQ(m_ui.GetActivatedPages(), shape.m_pages);
    for (const auto& [nPage, nButtons] : shape.m_buttons) {
        const auto& snapshot = FirstSnapshot(nPage);
        EXPECT_EQ(snapshot.m_nButtons, nButtons) << "page " << nPage;
        EXPECT_EQ(snapshot.m_strTitle, kTitle) << "page " << nPage;
    }
    // The run page: the position's buttons, then its own, then none for the
    // run (the run also locks and unlocks them, which repeats a state).
    std::vector<B> run;
    for (const auto& record : m_ui.GetButtonStates()) {
        if (record.m_nPageTemplateId == IDD_PAGE_RUN && (run.empty() || run.back() != record.m_nButtons)) {
            run.push_back(record.m_nButtons);
        }
    }
    EXPECT_EQ(run, (std::vector<B>{kBack | kNext, kBack, WizardButton::None}));
    EXPECT_FALSE(FirstSnapshot(IDD_PAGE_FIN).m_bCancelEnabled);
    EXPECT_EQ(ReadFile(m_target / "docs/guide.txt"), "Guide\n");
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty()) << m_ui.LogText();
}

const CShape kShapes[] = {
    {"ThreePages", false, false, {IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN},
     {{IDD_PAGE_DIR, kNext}, {IDD_PAGE_FIN, kFinish}}, 0},
    {"LicenceFirst", false, true, {IDD_PAGE_LIC, IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN},
     {{IDD_PAGE_LIC, WizardButton::None}, {IDD_PAGE_DIR, kBack | kNext}, {IDD_PAGE_FIN, kFinish}}, kNext},
    {"PasswordFirst", true, false, {IDD_PAGE_PWD, IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN},
     {{IDD_PAGE_PWD, kNext}, {IDD_PAGE_DIR, kBack | kNext}, {IDD_PAGE_FIN, kFinish}}, 0},
    {"FivePages", true, true, {IDD_PAGE_PWD, IDD_PAGE_LIC, IDD_PAGE_DIR, IDD_PAGE_RUN, IDD_PAGE_FIN},
     {{IDD_PAGE_PWD, kNext}, {IDD_PAGE_LIC, kBack}, {IDD_PAGE_DIR, kBack | kNext}, {IDD_PAGE_FIN, kFinish}},
     kBack | kNext},
};

INSTANTIATE_TEST_SUITE_P(Shapes, WizardShape, testing::ValuesIn(kShapes),
                         CCaseName());

// Back leaves the licence and directory pages with invalid input and no
// message; the licence choice and the typed path survive the round trip.
TEST_F(Wizard, BackSkipsThePageChecks) {
    ProtectWithPassword();
    SetLicense("Terms.\n");
    m_ui.Type(IDC_PWD_PASSWORD, kPassword)
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Back) // declined licence: no check
        .Press(EWizardButton::Next)
        .Click(IDC_LIC_ACCEPT)
        .Press(EWizardButton::Next)
        .Type(IDC_DIR_TARGET, "relative/path")
        .Press(EWizardButton::Back) // relative path: no check
        .Call([this] {
            const auto& lic = m_ui.GetSnapshots().back();
            EXPECT_EQ(lic.m_nTemplateId, IDD_PAGE_LIC);
            EXPECT_TRUE(lic.Find(IDC_LIC_ACCEPT)->m_bChecked);
            EXPECT_EQ(lic.m_nButtons, kBack | kNext);
        })
        .Press(EWizardButton::Next)
        .Call([this] { EXPECT_EQ(m_ui.GetSnapshots().back().Find(IDC_DIR_TARGET)->m_strText, "relative/path"); })
        .Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_ui.GetActivatedPages(), (std::vector<int>{IDD_PAGE_PWD, IDD_PAGE_LIC, IDD_PAGE_PWD, IDD_PAGE_LIC,
                                                          IDD_PAGE_DIR, IDD_PAGE_LIC, IDD_PAGE_DIR}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message(IDS_ERR_DIR_RELATIVE)});
}

TEST_F(Wizard, DeclinedLicenceKeepsThePageEvenWhenNextIsForced) {
    SetLicense("Terms.\n");
    m_ui.Click(IDC_LIC_ACCEPT)
        .Click(IDC_LIC_DECLINE)
        .Call([this] {
            EXPECT_EQ(m_pWizard->GetWizardButtons(), WizardButton::None);
            m_pWizard->SetWizardButtons(kNext); // Next pressed anyway
        })
        .Press(EWizardButton::Next)
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_ui.GetActivatedPages(), std::vector<int>{IDD_PAGE_LIC});
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty());
    EXPECT_EQ(FirstSnapshot(IDD_PAGE_LIC).Find(IDC_LIC_TEXT)->m_strText, "Terms.\r\n");
}

TEST_F(Wizard, WrongPasswordIsRefusedWithMessage201UntilTheRightOneComes) {
    ProtectWithPassword();
    m_ui.Press(EWizardButton::Next) // the empty password
        .Answer(ButtonId::Ok)
        .Type(IDC_PWD_PASSWORD, "Kq3-mZt 8")
        .Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Call([this] { EXPECT_EQ(m_pWizard->GetActivePage()->GetFocusId(), IDC_PWD_PASSWORD); })
        .Type(IDC_PWD_PASSWORD, std::string("  ") + kPassword + " ")
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Finish);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    ASSERT_EQ(m_ui.GetMessageBoxes().size(), 2u);
    for (const auto& record : m_ui.GetMessageBoxes()) {
        EXPECT_EQ(record.m_box.m_strText, "Wrong password.");
        EXPECT_EQ(record.m_box.m_eIcon, EMessageBoxIcon::Stop);
        EXPECT_EQ(record.m_box.m_eButtons, EMessageBoxButtons::Ok);
        EXPECT_EQ(record.m_box.m_strCaption, kTitle);
    }
    // The right key decrypted the payload.
    EXPECT_EQ(ReadFile(m_target / "readme.txt"), "Read me first.\n");
}

// Coming back to the password page shows the password typed before, and
// Next checks whatever the field holds then.
TEST_F(Wizard, PasswordIsCheckedAgainOnEveryNext) {
    ProtectWithPassword();
    SetLicense("Terms.\n");
    m_ui.Type(IDC_PWD_PASSWORD, kPassword)
        .Press(EWizardButton::Next)
        .Press(EWizardButton::Back)
        .Call([this] { EXPECT_EQ(m_ui.GetSnapshots().back().Find(IDC_PWD_PASSWORD)->m_strText, kPassword); })
        .Type(IDC_PWD_PASSWORD, "Kq3-mZt 8")
        .Press(EWizardButton::Next)
        .Answer(ButtonId::Ok)
        .Type(IDC_PWD_PASSWORD, kPassword)
        .Press(EWizardButton::Next)
        .Close();
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message(IDS_ERR_WRONG_PASSWORD)});
    EXPECT_EQ(m_ui.GetActivatedPages(),
              (std::vector<int>{IDD_PAGE_PWD, IDD_PAGE_LIC, IDD_PAGE_PWD, IDD_PAGE_LIC}));
}

TEST_F(Wizard, CancelOnAnOrdinaryPageEndsTheWizard) {
    m_ui.Press(EWizardButton::Cancel);
    ASSERT_TRUE(RunWizard());
    ExpectScriptPlayed();
    EXPECT_EQ(m_result, ESheetResult::Cancelled);
    EXPECT_EQ(m_ui.GetActivatedPages(), std::vector<int>{IDD_PAGE_DIR});
}

TEST_F(Wizard, MissingTitleShowsCorvadex) {
    AddSetting("WndTitle=");
    m_ui.Close();
    ASSERT_TRUE(RunWizard());
    EXPECT_EQ(FirstSnapshot(IDD_PAGE_DIR).m_strTitle, "Corvadex");
}

// The application as the program runs it.
class Application : public CWizardTest {
protected:
    void Start() {
        CUiContext ui(m_ui);
        CSfxApp app;
        EXPECT_FALSE(app.InitInstance());
    }
};

TEST_F(Application, ProjectThatCannotBeLoadedShowsMessage200AndNoWizard) {
    m_resources.Set("PROJECT", "WndTitle=Demo Setup\n");
    m_resources.Remove("LICENSE");
    m_ui.Answer(ButtonId::Ok);
    Start();
    ExpectScriptPlayed();
    ASSERT_EQ(m_ui.GetMessageBoxes().size(), 1u);
    const CMessageBox& box = m_ui.GetMessageBoxes().front().m_box;
    EXPECT_EQ(box.m_strText, "Could not load an archive project (file corrupted?)");
    EXPECT_EQ(box.m_eIcon, EMessageBoxIcon::Stop);
    EXPECT_EQ(box.m_eButtons, EMessageBoxButtons::Ok);
    EXPECT_EQ(box.m_strCaption, GetProgramFileName());
    EXPECT_EQ(box.m_strCaption, "wizard_tests");
    EXPECT_TRUE(m_ui.GetActivatedPages().empty());
}

TEST_F(Application, LoadedProjectRunsTheWizardUnderItsTitle) {
    m_resources.Set("PROJECT", "WndTitle=Demo Setup\nTargetDir=" + m_target.string() + "\n");
    m_resources.Set("ARCHIVE", m_payload.Build());
    m_ui.Type(IDC_DIR_TARGET, "relative").Press(EWizardButton::Next).Answer(ButtonId::Ok).Close();
    Start();
    ExpectScriptPlayed();
    ASSERT_EQ(m_ui.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(m_ui.GetMessageBoxes().front().m_box.m_strCaption, kTitle);
    EXPECT_EQ(FirstSnapshot(IDD_PAGE_DIR).m_strTitle, kTitle);
}

// Where one byte of the stored payload is flipped: in the first entry, in
// the middle, in the central directory, or the last byte.
enum class EDamage { FirstEntry, Middle, CentralDirectory, LastByte };

struct CDamageCase {
    const char* m_pszName;
    EDamage m_where;
    bool m_bProtected;
};

class DamagedPayload : public Application, public testing::WithParamInterface<CDamageCase> {
protected:
    // The offset of the flipped byte in the stored payload; the protected
    // payload keeps the plain one's layout, block for block.
    std::size_t DamageOffset(EDamage where) {
        const std::vector<std::uint8_t> plain = m_payload.Build();
        const std::size_t nEnd = plain.size() - 22;  // the end record, without a comment
        const std::size_t nDirectory = std::size_t{plain[nEnd + 16]} | std::size_t{plain[nEnd + 17]} << 8 |
                                       std::size_t{plain[nEnd + 18]} << 16 | std::size_t{plain[nEnd + 19]} << 24;
        switch (where) {
        case EDamage::FirstEntry:
            return std::size_t{30} + (std::size_t{plain[26]} | std::size_t{plain[27]} << 8) + 2;  // in its data, past the local header and name
        case EDamage::Middle:
            return plain.size() / 2;
        case EDamage::CentralDirectory:
            return nDirectory + 20;  // the first entry's compressed size
        case EDamage::LastByte:
            return plain.size() - 1;
        }
        return 0;
    }
};

// A payload that is not the one packed, by one byte anywhere, is refused at
// start-up with message 200: no page, no question, nothing written.
TEST_P(DamagedPayload, IsRefusedAtStartWithMessage200AndNothingIsWritten) {
    const CDamageCase& c = GetParam();
    m_payload.File("more/later.txt", std::string(3000, 'x')).File("last.txt", "The end.\n");
    if (c.m_bProtected) {
        ProtectWithPassword();
    }
    ASSERT_LT(DamageOffset(EDamage::CentralDirectory), StoredPayload().size());
    AddPayloadDigest();
    DamagePayloadAt(DamageOffset(c.m_where));
    BuildResources();
    m_ui.Answer(ButtonId::Ok);
    Start();
    ExpectScriptPlayed();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Message(IDS_ERR_LOAD_PROJECT)});
    EXPECT_TRUE(m_ui.GetActivatedPages().empty());
    EXPECT_TRUE(fs::is_empty(m_target));
}

const CDamageCase kDamageCases[] = {
    {"PlainFirstEntry", EDamage::FirstEntry, false},
    {"PlainMiddle", EDamage::Middle, false},
    {"PlainCentralDirectory", EDamage::CentralDirectory, false},
    {"PlainLastByte", EDamage::LastByte, false},
    {"ProtectedFirstEntry", EDamage::FirstEntry, true},
    {"ProtectedMiddle", EDamage::Middle, true},
    {"ProtectedCentralDirectory", EDamage::CentralDirectory, true},
    {"ProtectedLastByte", EDamage::LastByte, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, DamagedPayload, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<CDamageCase>& caseInfo) { return std::string(caseInfo.param.m_pszName); });

// The payload as packed passes its digest and reaches the wizard (every
// other test here runs without a digest, as another packer's archive does).
TEST_F(Application, PlainPayloadThatMatchesItsDigestReachesTheWizard) {
    AddPayloadDigest();
    BuildResources();
    m_ui.Close();
    Start();
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty()) << m_ui.LogText();
    EXPECT_EQ(m_ui.GetActivatedPages(), std::vector<int>{IDD_PAGE_DIR});
}

TEST_F(Application, ProtectedPayloadThatMatchesItsDigestReachesThePasswordPage) {
    ProtectWithPassword();
    AddPayloadDigest();
    BuildResources();
    m_ui.Close();
    Start();
    EXPECT_TRUE(m_ui.GetMessageBoxes().empty()) << m_ui.LogText();
    EXPECT_EQ(m_ui.GetActivatedPages(), std::vector<int>{IDD_PAGE_PWD});
}

} // namespace
} // namespace WizardTest
