// A password-protected payload: encrypted here with OpenSSL, decrypted once
// by the engine into a copy of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "EngineTestFixture.h"
#include "OpenSslAes.h"

using namespace EngineTest;

namespace {

// The payload as the packer writes it: every whole 16-byte block in CBC
// mode from the initial chain block, a shorter tail left plain.
std::vector<std::uint8_t> Encrypt(std::vector<std::uint8_t> zip, const std::vector<std::uint8_t>& key) {
    const std::size_t whole = zip.size() - zip.size() % 16;
    const openssl_aes::Bytes iv(PayloadInitialChainBlock.begin(), PayloadInitialChainBlock.end());
    const openssl_aes::Bytes cipher = openssl_aes::Run(openssl_aes::Direction::Encrypt, openssl_aes::Mode::Cbc, key,
                                                       iv, openssl_aes::Bytes(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(whole)));
    std::copy(cipher.begin(), cipher.end(), zip.begin());
    return zip;
}

class ExtractionPasswordTest : public CEngineTest {
public:
    ExtractionPasswordTest() {
        std::vector<std::uint8_t> key;
        DeriveArchiveKey("Open-Sesame 42", key);
        const auto plain = CZipBuilder().Directory("docs/").File("docs/a.txt", std::string(1000, 'a')).File("b.txt", "b").Build();
        EXPECT_NE(plain.size() % 16, 0u);  // the plain tail is exercised
        m_encrypted = Encrypt(plain, key);
        SetArchive(m_encrypted);
        theProject.PasswordProtected = 1;
        theProject.ArchiveKey = key;  // as an accepted password check leaves it
    }

    std::vector<std::uint8_t> m_encrypted;
};

TEST_F(ExtractionPasswordTest, DecryptsOnceAndExtractsOnEveryRun) {
    Run();
    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_TRUE(m_host.ShowedStatus("Decrypting... (this may take a while)"));
    EXPECT_EQ(ReadFile(At("docs/a.txt")), std::string(1000, 'a'));

    fs::remove_all(At("docs"));
    NextRun();
    Run(true);

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_FALSE(m_host.ShowedStatus("Decrypting... (this may take a while)"));
    EXPECT_FALSE(m_host.ShowedStatus("Reading the archive"));
    EXPECT_EQ(ReadFile(At("docs/a.txt")), std::string(1000, 'a'));
    // The mapped resource itself is never written.
    const auto stored = m_resources.Find("ARCHIVE");
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), m_encrypted);
}

TEST_F(ExtractionPasswordTest, ARunAfterAFailureNeitherLoadsNorDecryptsAgain) {
    theProject.DeployLicenseFile = 1;
    theProject.DeployLicensePath = "eula.txt";
    fs::create_directory(At("eula.txt"));  // the licence cannot be written

    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen("decrypting... (this may take a while)"));

    NextRun();
    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen(""));
    EXPECT_TRUE(m_host.m_statuses.empty());

    fs::remove(At("eula.txt"));
    NextRun();
    Run();
    EXPECT_TRUE(Succeeded()) << FailureMessage();  // a second decryption would have garbled the payload
    EXPECT_EQ(ReadFile(At("b.txt")), "b");
    EXPECT_EQ(m_resources.m_nArchiveLookups, 1);
}

TEST_F(ExtractionPasswordTest, ALongDecryptionPumpsMessagesAndCanBeAborted) {
    // Two and a half slices of the decryption (4 MiB each).
    const std::string data(std::size_t{10} << 20, 'p');
    m_encrypted = Encrypt(CZipBuilder().File("big.bin", data).Build(), theProject.ArchiveKey);
    SetArchive(m_encrypted);
    m_host.m_onPump = [this](int pump) {
        if (pump == 2) {
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    EXPECT_EQ(m_host.m_nPumps, 2);  // the run's first, then after one slice
    EXPECT_TRUE(fs::is_empty(m_target));

    // The stopped decryption is started over, never continued on a half
    // decrypted copy.
    m_host.m_onPump = nullptr;
    NextRun();
    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_TRUE(m_host.ShowedStatus("Decrypting... (this may take a while)"));
    EXPECT_EQ(m_host.m_nPumps, 1 + 2 + 2 + 1);  // start, two between slices, two within the entry, after it
    EXPECT_EQ(fs::file_size(At("big.bin")), data.size());
}

TEST_F(ExtractionPasswordTest, WrongKeyFailsWhileOpeningTheArchive) {
    DeriveArchiveKey("wrong", theProject.ArchiveKey);

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("decrypting... (this may take a while)"));
    EXPECT_TRUE(fs::is_empty(m_target));
}

}  // namespace
