// Whole runs over archives as other tools write them, and over entries that
// the extraction refuses by name before anything is written for them.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestFixture.h"

using namespace EngineTest;
using ZipTestSupport::CTempDir;
using ZipTestSupport::PythonTool;
using ZipTestSupport::Quote;
using ZipTestSupport::ReadBytes;
using ZipTestSupport::RunShell;

namespace {

class ExtractionOtherToolsTest : public CEngineTest {
protected:
    static void SetUpTestSuite() {
        s_pDir = new CTempDir();
        RunShell(PythonTool() + " others " + Quote(s_pDir->Path()));
        RunShell(PythonTool() + " refused " + Quote(s_pDir->Path()));
    }
    static void TearDownTestSuite() {
        delete s_pDir;
        s_pDir = nullptr;
    }

    void SetArchiveFile(const std::string& name) { SetArchive(ReadBytes(s_pDir->Path() / name)); }

    static CTempDir* s_pDir;
};

CTempDir* ExtractionOtherToolsTest::s_pDir = nullptr;

// The engine loads its payload once, so every archive gets an engine of its own.
class ExtractionFolderMarkTest : public ExtractionOtherToolsTest, public testing::WithParamInterface<const char*> {};

TEST_P(ExtractionFolderMarkTest, FoldersMarkedOnlyByTheirSlashBecomeFolders) {
    SetArchiveFile(GetParam());

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_TRUE(fs::is_directory(At("META-INF")));
    EXPECT_EQ(ReadFile(At("META-INF/MANIFEST.MF")), "Manifest-Version: 1.0\r\n");
    EXPECT_EQ(fs::file_size(At("javax/annotation/Nonnull.class")), 1024u);
    EXPECT_EQ(Permissions(At("javax/annotation/Nonnull.class")), 0644u);
}

INSTANTIATE_TEST_SUITE_P(Archives, ExtractionFolderMarkTest, testing::Values("java.zip", "prefixed.zip"),
                         [](const auto& param) {
                             const std::string name = param.param;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(ExtractionOtherToolsTest, LateFoldersDotPrefixesAndDuplicatesLandAsUnzipPutsThem) {
    SetArchiveFile("layout.zip");

    Run(true);  // the later "dup.txt" replaces the earlier, as with unzip -o

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(At("late/inner.txt")), "inner");
    EXPECT_EQ(ReadFile(At("dot/file.txt")), "dot");
    EXPECT_EQ(ReadFile(At("dup.txt")), "second");
    EXPECT_TRUE(m_host.m_overwriteQuestions.empty());
}

TEST_F(ExtractionOtherToolsTest, ADuplicateNameIsAnExistingFileForTheOverwriteQuestion) {
    SetArchiveFile("layout.zip");
    m_host.m_overwriteAnswers = {CExtractionHost::AnswerSkip};

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 1u);
    EXPECT_EQ(ReadFile(At("dup.txt")), "first");
}

TEST_F(ExtractionOtherToolsTest, AnEmptyArchiveWithACommentSucceeds) {
    SetArchiveFile("empty.zip");

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_TRUE(fs::is_empty(m_target));
}

// An archive with "fine.txt" and one refused entry: the status it fails on
// (the name as announced), and the path that must not exist afterwards.
struct CRefusedCase {
    const char* m_pszName;
    const char* m_pszFailedStatus;  // "%T" stands for the lower-cased target
    EEntryFault m_reason;           // said after message 206
    const char* m_pszAbsent;
};

class ExtractionRefusedEntryTest : public ExtractionOtherToolsTest,
                                   public testing::WithParamInterface<CRefusedCase> {};

const CRefusedCase kRefused[] = {
    {"DirectoryWithData", "creating directory %T/folder", EEntryFault::DirectoryWithData, "folder"},
    {"Encrypted", "extracting secret.txt", EEntryFault::Encrypted, "secret.txt"},
    {"Bzip2", "extracting packed.bz2", EEntryFault::UnsupportedMethod, "packed.bz2"},
    {"NoName", "extracting .", EEntryFault::NoName, ""},
    {"DotDotSegment", "extracting sub/../../b.txt", EEntryFault::DotDotSegment, "sub"},
    {"ClimbingLink", "extracting sub/link", EEntryFault::UnsafeLinkTarget, "sub"},
};

TEST_P(ExtractionRefusedEntryTest, FailsOnThatEntryBeforeWritingIt) {
    const CRefusedCase& c = GetParam();
    SetArchiveFile(std::string(c.m_pszName) + ".zip");

    Run();

    std::string status = c.m_pszFailedStatus;
    if (const auto pos = status.find("%T"); pos != std::string::npos) {
        status.replace(pos, 2, LowerTarget());
    }
    EXPECT_EQ(FailureMessage(), RefusedWhen(status, c.m_reason));
    EXPECT_EQ(ReadFile(At("fine.txt")), "fine\n");
    if (*c.m_pszAbsent != '\0') {
        EXPECT_FALSE(Exists(At(c.m_pszAbsent)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtractionRefusedEntryTest, testing::ValuesIn(kRefused), RowName<CRefusedCase>);

}  // namespace
