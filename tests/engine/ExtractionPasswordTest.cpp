// A password-protected payload: encrypted here with OpenSSL, read by the
// engine through a view that decrypts it piece by piece.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AesCipher.h"
#include "ArchiveKey.h"
#include "ArchiveKeyTables.h"
#include "EngineTestFixture.h"
#include "OpenSslAes.h"
#include "PayloadView.h"
#include "ZipTestSupport.h"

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

    // The message names the licence copy, not the step before it.
    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting eula.txt: " + std::string(std::strerror(EISDIR))));

    NextRun();
    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting eula.txt: " + std::string(std::strerror(EISDIR))));
    EXPECT_TRUE(m_host.m_statuses.empty());

    fs::remove(At("eula.txt"));
    NextRun();
    Run();
    EXPECT_TRUE(Succeeded()) << FailureMessage();  // a second decryption would have garbled the payload
    EXPECT_EQ(ReadFile(At("b.txt")), "b");
    EXPECT_EQ(m_resources.m_nArchiveLookups, 1);
}

// Nothing is decrypted ahead of the entries: a large protected entry is
// decrypted as it is written, pumps messages inside like a plain one, and
// can be aborted there; the view stays keyed for the next run.
TEST_F(ExtractionPasswordTest, ALongProtectedEntryPumpsMessagesAndCanBeAborted) {
    // Two and a half pump intervals (4 MiB each).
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
    EXPECT_EQ(m_host.m_nPumps, 2);  // the run's first, then within the entry
    EXPECT_TRUE(m_host.ShowedStatus("Extracting big.bin"));
    EXPECT_TRUE(fs::is_empty(m_target));

    m_host.m_onPump = nullptr;
    NextRun();
    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_FALSE(m_host.ShowedStatus("Decrypting... (this may take a while)"));
    EXPECT_EQ(m_host.m_nPumps, 1 + 2 + 1);  // start, two within the entry, after it
    EXPECT_EQ(ReadFile(At("big.bin")), data);
}

// Many small deflated entries, which the engine decodes on a worker ahead
// of the one it writes, each from its own decrypted copy of the entry's data:
// the protected tree is the plain one, and a damaged entry fails at its turn.
TEST_F(ExtractionPasswordTest, ManySmallProtectedEntriesGiveThePlainTree) {
    CZipBuilder builder;
    std::vector<std::string> contents;
    for (int i = 0; i < 40; ++i) {
        std::string text;
        while (text.size() < 3000 + 997 * static_cast<std::size_t>(i)) {
            text += "line " + std::to_string(text.size() * static_cast<std::size_t>(i + 1)) + "\n";
        }
        contents.push_back(text);
        builder.DeflatedFile("d" + std::to_string(i % 4) + "/p" + std::to_string(i) + ".txt", text, i == 37);
    }
    SetArchive(Encrypt(builder.Build(), theProject.ArchiveKey));

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting d1/p37.txt"));
    for (int i = 0; i < 40; ++i) {
        const fs::path path = At("d" + std::to_string(i % 4) + "/p" + std::to_string(i) + ".txt");
        if (i < 37) {
            EXPECT_EQ(ReadFile(path), contents[static_cast<std::size_t>(i)]) << path;
        } else {
            EXPECT_FALSE(Exists(path)) << path;
        }
    }
}

TEST_F(ExtractionPasswordTest, WrongKeyFailsWhileOpeningTheArchive) {
    DeriveArchiveKey("wrong", theProject.ArchiveKey);

    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen("decrypting... (this may take a while)"));
    EXPECT_TRUE(fs::is_empty(m_target));
}

}  // namespace

namespace {

using ZipTestSupport::CTempDir;
using ZipTestSupport::Quote;

// Entries of every kind that the reader reads in pieces: deflated and stored
// data larger than one piece of decryption, a streamed entry with a data
// descriptor, and ZIP64 records; read through the decrypting view, each
// gives the bytes that the plain archive gives.
TEST(DecryptingZipReader, ReadsEveryEntryAsThePlainArchiveHasIt) {
    const CTempDir temp;
    const fs::path tree = temp.Path() / "tree";
    fs::create_directories(tree / "sub");
    std::mt19937 random(11);
    std::string words;
    while (words.size() < 700000) {
        words += "word" + std::to_string(random() % 5000) + (random() % 9 == 0 ? "\n" : " ");
    }
    std::string noise(300001, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    WriteFile(tree / "text.txt", words);
    WriteFile(tree / "sub" / "noise.bin", noise);
    WriteFile(tree / "small.txt", "seventeen bytes!!");
    ZipTestSupport::RunShell("cd " + Quote(tree) + " && zip -q -r ../files.zip . && zip -q -0 ../files.zip sub/noise.bin" +
                             " && cat text.txt | zip -q -fz - - > ../streamed.zip");

    for (const char* name : {"files.zip", "streamed.zip"}) {
        const auto plain = ZipTestSupport::ReadBytes(temp.Path() / name);
        std::vector<std::uint8_t> key;
        DeriveArchiveKey("Open-Sesame 42", key);
        const auto stored = Encrypt(plain, key);
        for (const auto engine : {CAesCipher::EEngine::Tables, CAesCipher::EEngine::AesInstructions}) {
            CPayloadView view(stored, key, PayloadInitialChainBlock, stored.size());
            if (!view.Cipher()->SetEngine(engine)) {
                continue;  // no AES instructions on this processor
            }
            CZipReader plainReader;
            plainReader.Open(plain);
            CZipReader reader;
            reader.Open(view);
            ASSERT_EQ(reader.GetCount(), plainReader.GetCount()) << name;
            ASSERT_GE(reader.GetCount(), 1u);
            for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
                CZipEntryInfo info;
                CZipEntryInfo plainInfo;
                ASSERT_TRUE(reader.GetEntryInfo(i, info));
                ASSERT_TRUE(plainReader.GetEntryInfo(i, plainInfo));
                EXPECT_EQ(info.m_strName, plainInfo.m_strName);
                EXPECT_EQ(info.m_nMethod, plainInfo.m_nMethod);
                EXPECT_EQ(ZipTestSupport::ExtractBytes(reader, i), ZipTestSupport::ExtractBytes(plainReader, i))
                    << name << ": " << info.m_strName;
            }
        }
    }
}

}  // namespace
