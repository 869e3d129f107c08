// Files that already exist: the overwrite question, its answers, and files
// that cannot be removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

constexpr int kYes = CExtractionHost::AnswerYes;
constexpr int kYesToAll = CExtractionHost::AnswerYesToAll;
constexpr int kSkip = CExtractionHost::AnswerSkip;
constexpr int kSkipAll = CExtractionHost::AnswerSkipAll;
constexpr int kCancel = CExtractionHost::AnswerCancel;
// Zero is none of the host's answers. The NoAnswerSkipsTheFile row shows that the engine then
// keeps the existing file, just as it does for Skip.
constexpr int kNoAnswer = 0;
constexpr int kAbort = CExtractionHost::AnswerAbort;
constexpr int kRetry = CExtractionHost::AnswerRetry;
constexpr int kIgnore = CExtractionHost::AnswerIgnore;

// These are the three files that exist before every run, in archive order. n.txt is left out
// because it only appears during the run. Contents, the expected contents and the expected
// questions are all indexed by this list, so question i is always about kNames[i].
const std::vector<std::string> kNames = {"a.txt", "Sub/b.txt", "c.txt"};

// This is the exact text the host records for an overwrite question. The tests compare whole
// strings, so a change of wording in the engine must be made here too.
std::string Question(const std::string& name) {
    return "The destination file '" + name + "' already exists.\n\nOverwrite this file?";
}
// This is the text the host records when an existing file could not be removed or replaced. Retry
// asks again, Ignore keeps the old file and Abort ends the run.
std::string RetryQuestion(const std::string& name) {
    return "Could not overwrite existing file '" + name + "'.\n\nContinue?";
}

// Three archive entries over three existing files, two of them read-only,
// with a new file between them that is never asked about.
class ExtractionOverwriteTest : public CEngineTest {
public:
    // The archive order is a.txt, Sub/b.txt, n.txt, c.txt. Because n.txt does not exist
    // beforehand, the questions come in kNames order. Making b and c read-only (0444) checks that
    // Yes replaces a file even without write permission.
    ExtractionOverwriteTest() {
        SetArchive(CZipBuilder().File("a.txt", "new").File("Sub/b.txt", "new").File("n.txt", "new").File("c.txt", "new"));
        for (const std::string& name : kNames) {
            WriteFile(At(name), "old");
        }
        chmod(At("Sub/b.txt").c_str(), 0444);
        chmod(At("c.txt").c_str(), 0444);
    }

    // This returns the files in kNames order, so it can be compared directly with a row's expected
    // contents.
    std::vector<std::string> Contents() const {
        std::vector<std::string> contents;
        for (const std::string& name : kNames) {
            contents.push_back(ReadFile(At(name)));
        }
        return contents;
    }
};

// m_bOverwriteChoice is passed straight to Run. m_answers are handed out one per question, in
// order. Their count is also the number of questions the row expects.
struct CPolicyCase {
    const char* m_pszName;
    bool m_bOverwriteChoice;
    std::vector<int> m_answers;
    std::vector<std::string> m_expectedContents;  // of kNames after the run
    bool m_bAborted;
};

class OverwritePolicyTest : public ExtractionOverwriteTest, public testing::WithParamInterface<CPolicyCase> {};

const CPolicyCase kPolicies[] = {
    {"YesReplacesOnlyThatFile", false, {kYes, kSkip, kSkip}, {"new", "old", "old"}, false},
    {"YesReplacesReadOnlyFiles", false, {kSkip, kYes, kYes}, {"old", "new", "new"}, false},
    {"YesToAllReplacesTheRestWithoutAsking", false, {kSkip, kYesToAll}, {"old", "new", "new"}, false},
    {"SkipAllKeepsTheRestWithoutAsking", false, {kYes, kSkipAll}, {"new", "old", "old"}, false},
    {"CancelStopsTheRun", false, {kYes, kCancel}, {"new", "old", "old"}, true},
    {"NoAnswerSkipsTheFile", false, {kNoAnswer, kNoAnswer, kYes}, {"old", "old", "new"}, false},
    {"OverwriteChoiceReplacesAllWithoutAsking", true, {}, {"new", "new", "new"}, false},
};

TEST_P(OverwritePolicyTest, AnswersDecideWhichFilesAreReplaced) {
    const CPolicyCase& row = GetParam();
    m_host.m_overwriteAnswers.assign(row.m_answers.begin(), row.m_answers.end());

    Run(row.m_bOverwriteChoice);

    EXPECT_EQ(Contents(), row.m_expectedContents);
    std::vector<std::string> expectedQuestions;
    // The i-th answer belongs to the question about kNames[i]. A row with two answers therefore
    // expects questions about a.txt and Sub/b.txt only.
    for (std::size_t i = 0; i < row.m_answers.size(); ++i) {
        expectedQuestions.push_back(Question(kNames[i]));
    }
    EXPECT_EQ(m_host.m_overwriteQuestions, expectedQuestions);
    // n.txt follows Sub/b.txt in the archive, so a run cancelled at Sub/b.txt must never have
    // created it.
    if (row.m_bAborted) {
        EXPECT_EQ(FailureMessage(), kAborted);
        EXPECT_FALSE(Exists(At("n.txt")));
    } else {
        EXPECT_TRUE(Succeeded()) << FailureMessage();
        EXPECT_EQ(ReadFile(At("n.txt")), "new");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwritePolicyTest, testing::ValuesIn(kPolicies),
                         RowName<CPolicyCase>);

// YesToAll and SkipAll hold only for the run in which they were given, so every later run on the
// same target asks again.
TEST_F(ExtractionOverwriteTest, YesToAllAndSkipAllLastOneRun) {
    m_host.m_overwriteAnswers = {kYesToAll};
    Run();
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 1u);

    NextRun();
    m_host.m_overwriteAnswers = {kSkipAll};
    Run();
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 1u);

    NextRun();
    m_host.m_overwriteAnswers = {kSkip, kSkip, kSkip, kSkip};
    Run();
    // The first run wrote n.txt, so now all four archive entries meet an existing file.
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), 4u);  // n.txt exists by now
    EXPECT_TRUE(Succeeded());
}

// The totals of a run: what it wrote (entries and bytes of data) and the
// existing files it kept; the next run counts afresh.
TEST_F(ExtractionOverwriteTest, TotalsCountWhatWasWrittenAndWhatWasKept) {
    // Trace: Yes writes a.txt (3 bytes), Skip keeps Sub/b.txt, n.txt is new (3 bytes), and SkipAll
    // keeps c.txt. That gives 2 entries, 6 bytes and 2 kept.
    m_host.m_overwriteAnswers = {kYes, kSkip, kSkipAll};
    Run();
    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nEntries, 2U);  // a.txt and n.txt
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nBytes, 6U);
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nKept, 2U);

    NextRun();
    // With the overwrite choice, all four 3-byte entries are written: 4 entries, 12 bytes and
    // nothing kept.
    Run(true);
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nEntries, 4U);
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nBytes, 12U);
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nKept, 0U);
}

// Even with the overwrite choice, a folder at a file's name cannot be removed. The retry question
// is asked for it instead, and after Ignore the run goes on to c.txt.
TEST_F(ExtractionOverwriteTest, AFolderWhereAFileShouldBeIsAskedAboutAndKept) {
    fs::remove(At("a.txt"));
    fs::create_directories(At("a.txt/inside"));
    m_host.m_retryAnswers = {kRetry, kIgnore};

    Run(true);

    EXPECT_EQ(m_host.m_retryQuestions, (std::vector<std::string>{RetryQuestion("a.txt"), RetryQuestion("a.txt")}));
    EXPECT_TRUE(fs::is_directory(At("a.txt/inside")));
    EXPECT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(At("c.txt")), "new");
    // Ignore kept the folder in the way.
    EXPECT_EQ(m_engine.GetLastRunTotals().m_nKept, 1U);
}

TEST_F(ExtractionOverwriteTest, AnExistingLinkIsReplacedItselfNotWhatItPointsTo) {
    const fs::path victim = m_outside / "victim.txt";
    WriteFile(victim, "keep");
    fs::remove(At("a.txt"));
    fs::create_symlink(victim, At("a.txt"));
    fs::create_symlink(m_outside / "missing.txt", At("n.txt"));  // a dangling link exists too

    Run(true);

    EXPECT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(At("a.txt")));
    EXPECT_EQ(ReadFile(At("a.txt")), "new");
    EXPECT_EQ(ReadFile(At("n.txt")), "new");
    EXPECT_FALSE(Exists(m_outside / "missing.txt"));
}

// m_answers holds one answer per failed removal. m_bRestExtracted says whether c.txt, which
// follows a.txt, is written.
struct CRemovalCase {
    const char* m_pszName;
    int m_nRefusals;  // removals of a.txt that fail before one succeeds
    std::vector<int> m_answers;
    std::string m_expectedA;
    bool m_bRestExtracted;
    bool m_bAborted;
};

class RemovalRetryTest : public ExtractionOverwriteTest, public testing::WithParamInterface<CRemovalCase> {};

// Retry row: two refusals answered by two Retries, then the third removal succeeds. In the other
// rows, 100 refusals outlast every answer.
const CRemovalCase kRemovals[] = {
    {"RetryRepeatsUntilTheFileGoes", 2, {kRetry, kRetry}, "new", true, false},
    {"IgnoreKeepsTheOldFileAndGoesOn", 100, {kRetry, kIgnore}, "old", true, false},
    {"AbortStopsTheRun", 100, {kAbort}, "old", false, true},
};

TEST_P(RemovalRetryTest, AnswersToAFileThatCannotBeRemoved) {
    const CRemovalCase& row = GetParam();
    // This sets up the fault hooks so that each removal of a.txt fails, up to the row's count,
    // before one is allowed through.
    m_faults.emplace().RefuseRemoval(At("a.txt").string(), row.m_nRefusals);
    m_host.m_retryAnswers.assign(row.m_answers.begin(), row.m_answers.end());

    Run(true);

    EXPECT_EQ(m_host.m_retryQuestions, std::vector<std::string>(row.m_answers.size(), RetryQuestion("a.txt")));
    // There is one removal attempt per question, plus the final successful one when a.txt ends up
    // replaced. In the Retry row that is 2 + 1 = 3 attempts; in the Abort row it is 1.
    EXPECT_EQ(m_faults->RemovalAttempts(), static_cast<int>(row.m_answers.size()) + (row.m_expectedA == "new" ? 1 : 0));
    EXPECT_EQ(ReadFile(At("a.txt")), row.m_expectedA);
    EXPECT_EQ(ReadFile(At("c.txt")), row.m_bRestExtracted ? "new" : "old");
    if (row.m_bAborted) {
        EXPECT_EQ(FailureMessage(), kAborted);
    } else {
        EXPECT_TRUE(Succeeded()) << FailureMessage();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RemovalRetryTest, testing::ValuesIn(kRemovals),
                         RowName<CRemovalCase>);

// A file that another program puts at the name just before the engine
// creates its own: before the first creation it is an existing file like
// any other (asked about); after the old file was removed it fails the
// entry and is never written through.
struct CAppearingCase {
    // m_answers holds the overwrite answers. Each one is expected to answer a question about
    // n.txt.
    const char* m_pszName;
    bool m_bThereBefore;  // an old n.txt before the run
    int m_nCreation;      // the creation of n.txt that the file appears before
    std::vector<int> m_answers;
    std::string m_expectedN;
    bool m_bFails;
};

// This fixture derives from CEngineTest rather than ExtractionOverwriteTest, so none of the three
// old files exist. It gives the test its own two-entry archive.
class AppearingFileTest : public CEngineTest, public testing::WithParamInterface<CAppearingCase> {};

// Row three: the old n.txt is removed after Yes, and the planted file appears before the second
// creation. The entry fails with EEXIST, the planted contents survive, and z.txt is never reached.
const CAppearingCase kAppearing[] = {
    {"BeforeTheCreationItIsAskedAboutAndReplaced", false, 1, {kYes}, "new", false},
    {"BeforeTheCreationItIsAskedAboutAndKept", false, 1, {kSkip}, "planted", false},
    {"AfterTheOldFileWasRemovedItFailsTheEntry", true, 2, {kYes}, "planted", true},
};

TEST_P(AppearingFileTest, AFileAppearsAtTheName) {
    const CAppearingCase& row = GetParam();
    SetArchive(CZipBuilder().File("n.txt", "new").File("z.txt", "z"));
    if (row.m_bThereBefore) {
        WriteFile(At("n.txt"), "old");
    }
    m_faults.emplace().PlantBeforeCreation(At("n.txt").string(), row.m_nCreation, "planted");
    m_host.m_overwriteAnswers.assign(row.m_answers.begin(), row.m_answers.end());

    Run();

    EXPECT_EQ(m_host.m_overwriteQuestions, std::vector<std::string>(row.m_answers.size(), Question("n.txt")));
    EXPECT_EQ(ReadFile(At("n.txt")), row.m_expectedN);
    if (row.m_bFails) {
        EXPECT_EQ(FailureMessage(), ErrorWhen("extracting n.txt: " + std::string(std::strerror(EEXIST))));
        EXPECT_FALSE(Exists(At("z.txt")));
    } else {
        EXPECT_TRUE(Succeeded()) << FailureMessage();
        EXPECT_EQ(ReadFile(At("z.txt")), "z");
    }
}

INSTANTIATE_TEST_SUITE_P(Races, AppearingFileTest, testing::ValuesIn(kAppearing), RowName<CAppearingCase>);

}  // namespace
