#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "CaseName.h"
#include "FakePlatform.h"
#include "FileSystem.h"
#include "Paths.h"
#include "PayloadDigest.h"
#include "OpenSslAes.h"
#include "ResourceSource.h"
#include "ShellOpener.h"
#include "ZipBuilder.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/UiContext.h"
#include "ui/scripted/ScriptedFrontEnd.h"
#include "wizard/MainWnd.h"
#include "wizard/PageDir.h"
#include "wizard/SfxApp.h"

namespace WizardTest {

namespace fs = std::filesystem;

// The real file system, except that the free space is whatever the test says
// (nothing: the query fails) and the last path asked about is remembered.
class CFreeSpaceFileSystem : public IFileSystem {
public:
    CFreeSpaceFileSystem() : m_real(GetFileSystem()), m_scope(*this) {}

    bool CreateDirectory(const std::string& path) override { return m_real.CreateDirectory(path); }
    bool PathExists(const std::string& path) const override { return m_real.PathExists(path); }
    bool IsDirectory(const std::string& path) const override { return m_real.IsDirectory(path); }
    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        m_strLastQuery = path;
        if (!m_free) {
            return false;
        }
        bytesAvailable = *m_free;
        return true;
    }
    std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) override {
        return m_real.OpenTargetDirectory(path);
    }

    std::optional<std::uint64_t> m_free = 1ull << 40;
    mutable std::string m_strLastQuery;

private:
    IFileSystem& m_real;
    CScopedFileSystem m_scope;
};

// Records what the wizard asks to open instead of starting anything.
class CFakeShellOpener : public IShellOpener {
public:
    bool Open(const std::string& path) override {
        m_opened.push_back(path);
        return m_bStarts;
    }
    bool IsAvailable() const override { return m_bAvailable; }
    std::vector<std::string> m_opened;
    bool m_bStarts = true;
    bool m_bAvailable = true;
};

// The scripted front-end that also places modal dialogs: it remembers where
// each dialog opened and, when told, reports that the user left it at a
// given rectangle.
class CTestFrontEnd : public CScriptedFrontEnd {
public:
    void ShowDialog(CDialogWindow& dialog) override {
        m_openedAt.push_back(dialog.GetWindowRect());
        CScriptedFrontEnd::ShowDialog(dialog);
    }
    void HideDialog(CDialogWindow& dialog) override {
        if (m_leftAt) {
            dialog.UserMoved(*m_leftAt);
        }
        CScriptedFrontEnd::HideDialog(dialog);
    }
    std::vector<CRect> m_openedAt;
    std::optional<CRect> m_leftAt;
};

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Message(int nId) { return std::string(GetResourceString(nId)); }

// An archive project in memory and the wizard that it builds, driven by a
// scripted front-end. The project starts with a title, a target directory
// that exists (empty) and a small payload; tests change what they need
// before RunWizard.
class CWizardTest : public testing::Test {
public:
    static constexpr const char* kTitle = "Demo Setup";
    static constexpr const char* kPassword = "Kq3-mZt 7";

    CWizardTest() {
        fs::create_directory(m_target);
        m_settings = "WndTitle=" + std::string(kTitle) + "\n";
        m_resources.Set("LICENSE", std::string(1, '\0'));
        m_payload.File("readme.txt", "Read me first.\n").Directory("docs/").File("docs/guide.txt", "Guide\n");
    }
    ~CWizardTest() override { theProject = CArchiveProject(); }

    void SetLicense(const std::string& text) { m_resources.Set("LICENSE", text); }
    void AddSetting(const std::string& line) { m_settings += line + "\n"; }
    void SetTargetDirSetting(const std::string& value) { m_strTargetDirSetting = value; }
    void ProtectWithPassword() { m_bProtected = true; }

    // The payload as the wizard will find it: with the digest block of the
    // payload as packed, and then with one byte at this offset flipped.
    void AddPayloadDigest() { m_bWithDigest = true; }
    void DamagePayloadAt(std::size_t nOffset) { m_nDamageAt = nOffset; }

    // The payload as it will be stored (encrypted when protected), for
    // choosing where to damage it.
    [[nodiscard]] std::vector<std::uint8_t> StoredPayload() {
        std::vector<std::uint8_t> archive = m_payload.Build();
        if (m_bProtected) {
            Protect(archive);
        }
        return archive;
    }

    // Builds the resources as a packer would store them.
    void BuildResources() {
        theProject = CArchiveProject();
        // The target directory comes first, so that no setting of a test
        // can swallow it (a value ending in '\\' continues on the next line)
        // and the wizard never extracts anywhere but below the test's folder.
        std::string project = "TargetDir=" + m_strTargetDirSetting + "\n" + m_settings;
        if (m_bProtected) {
            project += "PasswordProtected=1\n";
        }
        std::vector<std::uint8_t> archive = StoredPayload();
        m_resources.Set("PROJECT", project);
        if (m_bWithDigest) {
            const auto digest = PayloadDigestOf(archive);
            m_resources.Set(kPayloadDigestBlock, std::vector<std::uint8_t>(digest.begin(), digest.end()));
        }
        if (m_nDamageAt) {
            archive.at(*m_nDamageAt) ^= 0x01;
        }
        if (m_bWithArchive) {
            m_resources.Set("ARCHIVE", archive);
        }
    }

    // Builds the resources, loads the project as start-up does and runs the
    // wizard with the script given to m_ui. False when the project did not
    // load.
    bool RunWizard() {
        BuildResources();
        CUiContext ui(m_ui);
        if (!CSfxApp::LoadArchive()) {
            return false;
        }
        ui.SetAppName(theProject.WndTitle);
        CMainWnd wizard;
        m_pWizard = &wizard;
        m_result = wizard.DoModal();
        m_pWizard = nullptr;
        return true;
    }

    // The scripted run had no step that did not fit.
    void ExpectScriptPlayed() const {
        EXPECT_TRUE(m_ui.GetErrors().empty()) << m_ui.LogText();
        EXPECT_TRUE(m_ui.IsScriptDone()) << m_ui.LogText();
    }

    // The first snapshot of the page (or dialog) with this template.
    [[nodiscard]] const CScriptedFrontEnd::CWindowSnapshot& FirstSnapshot(int nTemplateId) const {
        for (const auto& snapshot : m_ui.GetSnapshots()) {
            if (snapshot.m_nTemplateId == nTemplateId) {
                return snapshot;
            }
        }
        ADD_FAILURE() << "template " << nTemplateId << " was never waiting for input\n" << m_ui.LogText();
        static const CScriptedFrontEnd::CWindowSnapshot kNone;
        return kNone;
    }

    [[nodiscard]] std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& record : m_ui.GetMessageBoxes()) {
            texts.push_back(record.m_box.m_strText);
        }
        return texts;
    }

    // How often the run page's status line was given this text.
    [[nodiscard]] int CountStatus(const std::string& text) const {
        int nCount = 0;
        for (const auto& record : m_ui.GetTextChanges()) {
            nCount += record.m_nTemplateId == IDD_PAGE_RUN && record.m_nControlId == IDC_RUN_STATUS &&
                      record.m_strText == text;
        }
        return nCount;
    }

    [[nodiscard]] bool Reached(int nTemplateId) const {
        const auto& pages = m_ui.GetActivatedPages();
        return std::find(pages.begin(), pages.end(), nTemplateId) != pages.end();
    }

    [[nodiscard]] CPageDir& PageDir() const { return *m_pWizard->GetPageDir(); }

    CTempDirectory m_dir;
    fs::path m_target = m_dir.Path() / "Target";
    CZipBuilder m_payload;
    bool m_bWithArchive = true;
    CMemoryResourceSource m_resources;
    CScopedResourceSource m_scopedResources{m_resources};
    CFreeSpaceFileSystem m_fileSystem;
    CFakeShellOpener m_opener;
    CScopedShellOpener m_scopedOpener{m_opener};
    CTestFrontEnd m_ui;
    CMainWnd* m_pWizard = nullptr;
    ESheetResult m_result = ESheetResult::Cancelled;

private:
    std::string m_settings;
    std::string m_strTargetDirSetting = m_target.string();
    bool m_bProtected = false;
    bool m_bWithDigest = false;
    std::optional<std::size_t> m_nDamageAt;

    // Encrypts the payload and writes PWDTEST for kPassword, as a packer does.
    void Protect(std::vector<std::uint8_t>& archive) {
        std::vector<std::uint8_t> key;
        DeriveArchiveKey(kPassword, key);
        const std::size_t nWhole = archive.size() / 16 * 16;
        const openssl_aes::Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
        const openssl_aes::Bytes encrypted =
            openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Cbc, key, iv,
                             openssl_aes::Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(nWhole)));
        std::copy(encrypted.begin(), encrypted.end(), archive.begin());

        std::mt19937 random(7);
        openssl_aes::Bytes block = openssl_aes::RandomBytes(random, 16);
        std::uint32_t nSum = 0;
        for (std::size_t i = 0; i < 12; ++i) {
            nSum += static_cast<std::uint32_t>(block[i]) << (8 * (i % 4));
        }
        const std::uint32_t nLast = PasswordVerificationTarget - nSum;
        for (std::size_t i = 0; i < 4; ++i) {
            block[12 + i] = static_cast<std::uint8_t>(nLast >> (8 * i));
        }
        m_resources.Set("PWDTEST", openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Ecb, key,
                                                    {}, block));
    }
};

} // namespace WizardTest
