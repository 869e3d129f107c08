// Password-protected archives: PWDTEST and the payload are written with
// OpenSSL and checked here with the stub's own key derivation and AES.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "ArchiveKey.h"
#include "ArchiveProject.h"
#include "PayloadProtection.h"
#include "PayloadView.h"
#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

// Nineteen characters with spaces, an ampersand, a digit and a hyphen, so the key derivation's
// word splitting is exercised by the ordinary password.
constexpr const char* kPassword = "Tr0ub4dor & 3-horse";

// The password check of the stub over the archive's PROJECT and PWDTEST.
CArchiveProject ProjectOf(const CPackedArchive& archive) {
    // Only the two fields the password check reads are filled; the other PROJECT keys are left
    // out.
    CArchiveProject project;
    // at() throws if PROJECT lacks the key, and stoi throws if its value is not a number.
    project.PasswordProtected = std::stoi(archive.ProjectValues().at("PasswordProtected"));
    const std::span<const std::uint8_t> block = archive.Block("PWDTEST");
    // PWDTEST is read as little-endian 32-bit words, so bytes 01 02 03 04 become 0x04030201; a
    // 64-byte block gives 16 words, and a tail of fewer than four bytes is dropped.
    for (std::size_t i = 0; i + 4 <= block.size(); i += 4) {
        project.PwdTest.push_back(static_cast<std::uint32_t>(block[i]) | static_cast<std::uint32_t>(block[i + 1]) << 8 |
                                  static_cast<std::uint32_t>(block[i + 2]) << 16 |
                                  static_cast<std::uint32_t>(block[i + 3]) << 24);
    }
    return project;
}

// The payload as the engine decrypts it, with the key of the last check.
Bytes DecryptedPayload(const CPackedArchive& archive, const CArchiveProject& project) {
    // Copied into a vector because DecryptPayload works in place, while the span points into the
    // archive's own bytes.
    const std::span<const std::uint8_t> stored = archive.Block("ARCHIVE");
    Bytes payload(stored.begin(), stored.end());
    // ArchiveKey is whatever the most recent VerifyPassword left behind, so the result depends on
    // which check ran last.
    DecryptPayload(payload.data(), static_cast<std::uint32_t>(payload.size()), project.ArchiveKey);
    return payload;
}

bool Contains(const Bytes& haystack, std::string_view needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class PackPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSourceTree(m_source);
        WriteFile(m_stub, kStubBytes);
        // The file holds the password ended by CR LF and then a second line, so reading it must
        // keep only the first line and drop the CR.
        WriteFile(m_scratch / "password.txt", std::string(kPassword) + "\r\nsecond line\n");
    }

    // Packs in the legacy format unless m_bLegacy is cleared.
    CRunResult Pack(std::vector<std::string> arguments, const std::string& source, const std::string& input = "") {
        // The flag goes before the caller's arguments are closed off, and stub, output and source
        // follow, with the source always last; input feeds standard input for "--password-file -".
        if (m_bLegacy) {
            arguments.emplace_back("--legacy-protection");
        }
        arguments.insert(arguments.end(), {"--stub", m_stub, "-o", m_output, source});
        return RunSfxpack(arguments, input);
    }

    CScratchFolder m_scratch;
    // Members are initialised in declaration order, so m_scratch must stay declared above the
    // paths built from it.
    std::string m_source = m_scratch / "source";
    std::string m_stub = m_scratch / "stub";
    std::string m_output = m_scratch / "setup.run";
    bool m_bLegacy = true;
};

struct CPasswordSource {
    const char* m_szName;
    std::vector<std::string> m_arguments;  // "@file" stands for the password file
    std::string m_strStandardInput;
};

TEST_F(PackPasswordTest, RightPasswordFromEverySourceIsAcceptedAndDecryptsTheTree) {
    // The standard-input source adds a second line "rest", which must not become part of the
    // password.
    const CPasswordSource sources[] = {
        {"command line", {"--password", kPassword}, ""},
        {"file, first line, CR LF cut", {"--password-file", "@file"}, ""},
        {"standard input", {"--password-file", "-"}, std::string(kPassword) + "\nrest"},
    };
    for (const CPasswordSource& source : sources) {
        SCOPED_TRACE(source.m_szName);
        std::vector<std::string> arguments = source.m_arguments;
        // "@file" is replaced by the real path only here, because the scratch folder is created
        // per test.
        std::replace(arguments.begin(), arguments.end(), std::string("@file"), m_scratch / "password.txt");
        const CRunResult result = Pack(arguments, m_source, source.m_strStandardInput);
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;

        const CPackedArchive archive(m_output);
        // The legacy test block is 64 bytes, which ProjectOf turns into 16 words.
        EXPECT_EQ(archive.Block("PWDTEST").size(), 64u);
        CArchiveProject project = ProjectOf(archive);
        ASSERT_EQ(project.PasswordProtected, 1);
        // A password one character short and an empty one must both fail; the right one is checked
        // last so ArchiveKey holds its key when the payload is decrypted.
        EXPECT_FALSE(project.VerifyPassword("Tr0ub4dor & 3-hors"));
        EXPECT_FALSE(project.VerifyPassword(""));
        ASSERT_TRUE(project.VerifyPassword(kPassword));
        EXPECT_EQ(ListZip(DecryptedPayload(archive, project)), ExpectedSourceEntries());
    }
}

TEST_F(PackPasswordTest, ZipSourceDecryptsToTheSameBytesAndItsTailStaysPlain) {
    const std::string zip = m_scratch / "input.zip";
    // -y stores the tree's link as a link, so the zip matches the folder; the test needs
    // /usr/bin/zip.
    ASSERT_EQ(RunProgram("/usr/bin/zip", {"-q", "-r", "-y", zip, m_source}).m_nExitStatus, 0);
    const Bytes original = ReadFile(zip);
    // The check needs a partial last block: with a 1000-byte zip, whole is 992 and the final 8
    // bytes must come through unchanged.
    ASSERT_NE(original.size() % 16, 0u) << "the test needs a tail of fewer than 16 bytes";
    ASSERT_EQ(Pack({"--password", kPassword}, zip).m_nExitStatus, 0);

    const CPackedArchive archive(m_output);
    const std::span<const std::uint8_t> stored = archive.Block("ARCHIVE");
    const std::size_t whole = original.size() - original.size() % 16;
    // Bytes after the last whole 16-byte block are compared with the original and must match, so
    // only whole blocks are encrypted.
    EXPECT_TRUE(std::equal(stored.begin() + static_cast<std::ptrdiff_t>(whole), stored.end(),
                           original.begin() + static_cast<std::ptrdiff_t>(whole), original.end()));
    // The first whole block must differ from the original, which shows that the encryption did
    // take place.
    EXPECT_FALSE(std::equal(stored.begin(), stored.begin() + 16, original.begin()));

    CArchiveProject project = ProjectOf(archive);
    ASSERT_TRUE(project.VerifyPassword(kPassword));
    EXPECT_EQ(DecryptedPayload(archive, project), original);
    // A failed check replaces ArchiveKey, so decrypting again must no longer give the original;
    // this shows that DecryptedPayload uses the key of the last check.
    EXPECT_FALSE(project.VerifyPassword("wrong"));
    EXPECT_NE(DecryptedPayload(archive, project), original);
}

TEST_F(PackPasswordTest, PasswordAppearsNowhereInOutputOrMessages) {
    const CRunResult result = Pack({"--password", kPassword}, m_source);
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
    // A password on the command line must draw a warning that contains "visible", and this test
    // needs that warning to appear.
    EXPECT_NE(result.m_strStderr.find("visible"), std::string::npos) << "warns that the process list shows it";
    // Neither output stream may echo the password, even inside that warning.
    EXPECT_EQ((result.m_strStdout + result.m_strStderr).find(kPassword), std::string::npos);
    const CPackedArchive archive(m_output);
    // Searches the whole output file, not only its blocks, for the full password and then for its
    // first word alone.
    EXPECT_FALSE(Contains(archive.FileBytes(), kPassword));
    EXPECT_FALSE(Contains(archive.FileBytes(), "Tr0ub4dor"));
    EXPECT_EQ(AsText(archive.Block("PROJECT")).find("Tr0ub"), std::string::npos);
}

TEST_F(PackPasswordTest, SamePasswordGivesADifferentTestBlockEachTime) {
    ASSERT_EQ(Pack({"--password", kPassword}, m_source).m_nExitStatus, 0);
    // The first archive is read into memory before the second run writes to the same output path.
    const Bytes first = ReadFile(m_output);
    ASSERT_EQ(Pack({"--password", kPassword}, m_source).m_nExitStatus, 0);
    const CPackedArchive second(m_output);
    const std::span<const std::uint8_t> again = second.Block("PWDTEST");
    // The saved bytes are wrapped in a CResourceContainer so that the earlier PWDTEST can be found
    // after the file was replaced.
    const CResourceContainer firstContainer(first);
    const std::span<const std::uint8_t> before = firstContainer.Find("PWDTEST");
    EXPECT_FALSE(std::equal(before.begin(), before.end(), again.begin(), again.end()));
    // The two test blocks differ, yet the newer one must still accept the same password.
    EXPECT_TRUE(ProjectOf(second).VerifyPassword(kPassword));
}

TEST_F(PackPasswordTest, WarnsWhenFewerThanEightCharactersReachTheKey) {
    struct CCase {
        const char* m_szPassword;
        bool m_bWarns;
    };
    const CCase cases[] = {
        {kPassword, false},
        {"abc123", true},                              // six characters
        {"  Ab3-x  ", true},                           // blanks around are trimmed, the hyphen only separates
        {"пароль12", true},                            // only the two digits count
        {"abcd efg", false},                           // the space counts: it has a code of its own
        {"a\tb\tc\td\te\tf\tg", true},                 // seven letters; a tab counts as 'v', not at all
        {"------ab------cd------ef------gh", false},   // eight letters, four words
        {"abcdefghijklmnopqrstuvwxyz", false},
        {"abcdef-ghijkl-mnopqr-stuvwx-yz", false},
        {"abcdef-ghijkl-mnopqr-st-uvwxyz", false},
        {"a-b-c-d-efghijkl", true},                    // four words of one letter: the rest is ignored
    };
    // m_bLegacy is still set, so each case packs in the legacy format; the password arrives on
    // standard input ended by a newline.
    for (const CCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_szPassword);
        const CRunResult result = Pack({"--password-file", "-"}, m_source, std::string(testCase.m_szPassword) + "\n");
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        EXPECT_EQ(result.m_strStderr.find("characters of the password count") != std::string::npos, testCase.m_bWarns)
            << result.m_strStderr;
        // The full text, including the parts that do not count, must still verify, because ignored
        // parts do not change the key.
        EXPECT_TRUE(ProjectOf(CPackedArchive(m_output)).VerifyPassword(testCase.m_szPassword));
    }
}

// With --legacy-protection every part of the password that does not reach
// the key is named by its position, never shown.
TEST_F(PackPasswordTest, LegacyFormatWarnsAboutEveryPartThatDoesNotCount) {
    struct CCase {
        const char* m_szPassword;
        std::vector<std::string> m_warnings;
    };
    const CCase cases[] = {
        {"Tr0ub4dor & 3-horse", {}},
        {"abcdefghijklmnopqrstuvwxyz0123", {"characters 25 to 30 do not reach the key"}},
        {"abcdef-ghijkl-mnopqr-stuvwx-yz", {"characters 28 to 30 (the hyphen pieces after the fourth key word)"}},
        {"a-b-c-d-efgh", {"characters 9 to 12 (the hyphen pieces after the fourth key word)"}},
        {"Passw\xc3\xb6rd\tsecret", {"character 6 is not an ASCII letter", "character 9 is not an ASCII letter"}},
    };
    for (const CCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_szPassword);
        const CRunResult result = Pack({"--password-file", "-"}, m_source, std::string(testCase.m_szPassword) + "\n");
        ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
        // Each legacy warning contains "with --legacy-protection" once, so counting that phrase
        // counts the warnings; the search restarts at at + 1 to move past each match.
        std::size_t warnings = 0;
        for (std::size_t at = result.m_strStderr.find("with --legacy-protection"); at != std::string::npos;
             at = result.m_strStderr.find("with --legacy-protection", at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, testCase.m_warnings.size()) << result.m_strStderr;
        for (const std::string& warning : testCase.m_warnings) {
            EXPECT_NE(result.m_strStderr.find(warning), std::string::npos) << result.m_strStderr;
        }
        // The parts of the passwords after a space or tab, "horse" and "secret", must never appear
        // among the warnings.
        EXPECT_EQ(result.m_strStderr.find("horse"), std::string::npos);
        EXPECT_EQ(result.m_strStderr.find("secret"), std::string::npos);
    }
}

// Without --legacy-protection: the authenticated format, which the stub's
// own reader opens with the password alone, and which holds no PWDTEST.
TEST_F(PackPasswordTest, DefaultFormatIsAuthenticatedAndOpensOnlyWithItsPassword) {
    // Cleared before Pack, so no --legacy-protection is passed.
    m_bLegacy = false;
    const CRunResult result = Pack({"--password-file", m_scratch / "password.txt"}, m_source);
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;
    const CPackedArchive archive(m_output);
    // No PWDTEST bytes at all: the password is checked through the protection block instead.
    EXPECT_TRUE(archive.Block("PWDTEST").empty());
    // The size is compared before Decode, so a wrong size fails here with a clear message.
    ASSERT_EQ(archive.Block(kProtectionBlock).size(), kProtectionBlockSize);
    const std::optional<CPayloadProtection> protection = CPayloadProtection::Decode(archive.Block(kProtectionBlock));
    ASSERT_TRUE(protection);
    EXPECT_EQ(protection->m_nIterations, kProtectionIterations);
    EXPECT_EQ(archive.ProjectValues().at("PasswordProtected"), "1");

    const std::span<const std::uint8_t> stored = archive.Block("ARCHIVE");
    std::vector<std::uint8_t> key;
    // One character short fails, and so does one extra trailing space, which AuthenticatePayload
    // does not trim away.
    EXPECT_FALSE(AuthenticatePayload("Tr0ub4dor & 3-hors", *protection, stored, key));
    EXPECT_FALSE(AuthenticatePayload("Tr0ub4dor & 3-horse ", *protection, stored, key));
    // On success, key is filled for the view below.
    ASSERT_TRUE(AuthenticatePayload(kPassword, *protection, stored, key));
    // The view decrypts with the key and the block's initial chain block, and the stored plain
    // size is how many bytes it serves.
    const CPayloadView view(stored, key, protection->m_initialChainBlock,
                            static_cast<std::size_t>(protection->m_nPlainSize));
    std::vector<std::uint8_t> buffer;
    // Reading from 0 to view.size() gives the whole plain zip; buffer is handed to Read for its
    // own use.
    const auto plain = view.Read(0, view.size(), buffer);
    EXPECT_EQ(ListZip(Bytes(plain.begin(), plain.end())), ExpectedSourceEntries());

    // A second packing of the same password: another salt, another payload.
    ASSERT_EQ(Pack({"--password", kPassword}, m_source).m_nExitStatus, 0);
    const CPackedArchive again(m_output);
    const auto other = CPayloadProtection::Decode(again.Block(kProtectionBlock));
    ASSERT_TRUE(other);
    // A fresh salt and chain block on each packing mean equal passwords never give equal blocks.
    EXPECT_NE(other->m_salt, protection->m_salt);
    EXPECT_NE(other->m_initialChainBlock, protection->m_initialChainBlock);
}

}  // namespace
