/*
 * Checks CArchiveProject::Load, which reads settings from a PROJECT resource block, license text
 * from a LICENSE block and, for a protected project, words from a PWDTEST block. The fixture
 * installs a fake environment, folder source, directory set and in-memory resources through scoped
 * objects, then loads text given by each test. The plain tests cover parsing, defaults and
 * target-directory expansion. The parameterised suites cover which missing or empty blocks make
 * Load fail, how license line breaks become CR LF, and how PWDTEST bytes become words.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ArchiveProject.h"
#include "CaseName.h"
#include "FakePlatform.h"
#include "ResourceSource.h"

namespace {
using namespace std::string_literals;

// Loads archive projects from in-memory blocks, with a known environment so
// that the target directory expands the same way everywhere.
class ArchiveProjectLoad : public testing::Test {
protected:
    // TEMP points to a directory that m_directories reports as existing. LICENSE defaults to a
    // single NUL byte, which lets Load succeed with empty license text.
    ArchiveProjectLoad() {
        m_environment.m_variables["TEMP"] = "/var/tmp/u";
        m_folders.m_folders[FolderProgramFiles] = "/opt";
        m_resources.Set("LICENSE", "\0"s);
    }

    // Each call replaces the PROJECT block and returns Load's own result.
    bool Load(const std::string& project) {
        m_resources.Set("PROJECT", project);
        return m_project.Load();
    }

    CFakeEnvironment m_environment;
    CFakeFolderSource m_folders;
    // Lists /var/tmp/u as existing, so the TEMP expansion is accepted; the object installs itself
    // for its lifetime.
    CFakeDirectories m_directories{{"/var/tmp/u"}};
    CMemoryResourceSource m_resources;
    // The scoped installers are declared after the fakes they install, so they are built after
    // them and destroyed before them.
    CScopedEnvironment m_scopedEnvironment{m_environment};
    CScopedFolderSource m_scopedFolders{m_folders};
    CScopedResourceSource m_scopedResources{m_resources};
    CArchiveProject m_project;
};

// The backslash at the end of the AutoRunTitle line continues it: the expected title keeps the
// line break and drops the tab that follows. TargetDir and DeployLicensePath have their
// backslashes turned into '/', but AutoRunFile does not.
const char* const kFullProject =
    "MRVPackVersion=3\n"
    "WndTitle=Demo Setup\n"
    "RequiredSpace=0x100000\n"
    "TargetDir=[ProgFiles]\\Demo\n"
    "TargetDirForced=1\n"
    "AutoRun=1\n"
    "AutoRunFile=bin\\start.sh\n"
    "AutoRunTitle=Start \\\n\tnow\n"
    "AutoRunForced=2\n"
    "AutoRunHidden=-1\n"
    "DeployLicenseFile=1\n"
    "DeployLicensePath=doc\\license.txt\n"
    "InstallerMode=1\n";

// With no PasswordProtected key the flag is 0 and PwdTest stays empty. The fixture's NUL-only
// LICENSE gives empty license text.
TEST_F(ArchiveProjectLoad, ReadsEverySetting) {
    ASSERT_TRUE(Load(kFullProject));
    EXPECT_EQ(m_project.MRVPackVersion, 3);
    EXPECT_EQ(m_project.WndTitle, "Demo Setup");
    EXPECT_EQ(m_project.RequiredSpace, 0x100000);
    EXPECT_EQ(m_project.PasswordProtected, 0);
    EXPECT_EQ(m_project.TargetDir, "/opt/Demo");
    EXPECT_EQ(m_project.TargetDirForced, 1);
    EXPECT_EQ(m_project.AutoRun, 1);
    EXPECT_EQ(m_project.AutoRunFile, "bin\\start.sh");
    EXPECT_EQ(m_project.AutoRunTitle, "Start \nnow");
    EXPECT_EQ(m_project.AutoRunForced, 2);
    EXPECT_EQ(m_project.AutoRunHidden, -1);
    EXPECT_EQ(m_project.DeployLicenseFile, 1);
    EXPECT_EQ(m_project.DeployLicensePath, "doc/license.txt");
    EXPECT_TRUE(m_project.LicenseText.empty());
    EXPECT_TRUE(m_project.PwdTest.empty());
}

TEST_F(ArchiveProjectLoad, CarriageReturnLineFeedGivesTheSameSettings) {
    std::string crlf = kFullProject;
    // Inserts '\r' before each '\n', then moves on by 2 to step past the pair just formed.
    for (std::size_t i = 0; (i = crlf.find('\n', i)) != std::string::npos; i += 2) {
        crlf.insert(i, 1, '\r');
    }
    ASSERT_TRUE(Load(kFullProject));
    CArchiveProject lf = m_project;
    // Resets the project, so the second load starts from defaults and not from the first load's
    // values.
    m_project = CArchiveProject();
    ASSERT_TRUE(Load(crlf));
    EXPECT_EQ(m_project.WndTitle, lf.WndTitle);
    EXPECT_EQ(m_project.RequiredSpace, lf.RequiredSpace);
    EXPECT_EQ(m_project.TargetDir, lf.TargetDir);
    EXPECT_EQ(m_project.AutoRunFile, lf.AutoRunFile);
    EXPECT_EQ(m_project.AutoRunTitle, lf.AutoRunTitle);
    EXPECT_EQ(m_project.AutoRunHidden, lf.AutoRunHidden);
    EXPECT_EQ(m_project.DeployLicensePath, lf.DeployLicensePath);
}

// An empty WndTitle takes the default title, and empty or non-numeric numbers give 0. "12 MB"
// still gives its leading 12. With no TargetDir, the fake current directory /work is used.
TEST_F(ArchiveProjectLoad, DefaultsWhenKeysAreMissingEmptyOrNotNumbers) {
    ASSERT_TRUE(Load("WndTitle=\nTargetDirForced=\nRequiredSpace=MB\nAutoRun=yes\nMRVPackVersion=12 MB\n"));
    EXPECT_EQ(m_project.WndTitle, "Corvadex");
    EXPECT_EQ(m_project.TargetDirForced, 0);
    EXPECT_EQ(m_project.RequiredSpace, 0);
    EXPECT_EQ(m_project.AutoRun, 0);
    EXPECT_EQ(m_project.MRVPackVersion, 12);
    EXPECT_EQ(m_project.TargetDir, "/work");
}

// With TEMP cleared, [Temp] falls back to /tmp, and Load clears TargetDirForced even though the
// project sets it to 1.
TEST_F(ArchiveProjectLoad, ExpansionWithSubstituteClearsTargetDirForced) {
    m_environment.m_variables.clear();
    ASSERT_TRUE(Load("TargetDir=[Temp]\\Demo\nTargetDirForced=1\n"));
    EXPECT_EQ(m_project.TargetDir, "/tmp/Demo");
    EXPECT_EQ(m_project.TargetDirForced, 0);
}

TEST_F(ArchiveProjectLoad, ExpansionFromProperSourceKeepsTargetDirForced) {
    ASSERT_TRUE(Load("TargetDir=[Temp]\\Demo\nTargetDirForced=1\n"));
    EXPECT_EQ(m_project.TargetDir, "/var/tmp/u/Demo");
    EXPECT_EQ(m_project.TargetDirForced, 1);
}

// The name labels the instance. A nullopt block is left absent, and m_bLoads is the expected
// result of Load.
struct CBlocksCase {
    const char* m_pszName;
    std::optional<std::string> m_project;
    std::optional<std::string> m_license;
    std::optional<std::string> m_pwdTest;
    bool m_bLoads;
};

class ArchiveProjectBlocks : public ArchiveProjectLoad, public testing::WithParamInterface<CBlocksCase> {};

TEST_P(ArchiveProjectBlocks, LoadsOnlyWhenEveryRequiredBlockHasBytes) {
    const CBlocksCase& c = GetParam();
    // Removes the fixture's default LICENSE so that each case decides whether it exists.
    m_resources.Remove("LICENSE");
    if (c.m_project) m_resources.Set("PROJECT", *c.m_project);
    if (c.m_license) m_resources.Set("LICENSE", *c.m_license);
    if (c.m_pwdTest) m_resources.Set("PWDTEST", *c.m_pwdTest);
    EXPECT_EQ(m_project.Load(), c.m_bLoads);
}

const std::string kProtected = "PasswordProtected=1\n";

// The s suffix keeps the NUL byte: a plain "\0" would convert to an empty string. An empty block
// fails like a missing one, and PWDTEST is required only when the project is protected.
const CBlocksCase kBlocksCases[] = {
    {"AllPresent", "A=1\n", "x\0"s, std::nullopt, true},
    {"ProjectMissing", std::nullopt, "x\0"s, std::nullopt, false},
    {"ProjectEmpty", "", "x\0"s, std::nullopt, false},
    {"LicenseMissing", "A=1\n", std::nullopt, std::nullopt, false},
    {"LicenseEmpty", "A=1\n", "", std::nullopt, false},
    {"LicenseOnlyNul", "A=1\n", "\0"s, std::nullopt, true},
    {"ProtectedWithPwdTest", kProtected, "\0"s, "abcd", true},
    {"ProtectedPwdTestMissing", kProtected, "\0"s, std::nullopt, false},
    {"ProtectedPwdTestEmpty", kProtected, "\0"s, "", false},
    {"UnprotectedPwdTestNotNeeded", "PasswordProtected=0\n", "\0"s, std::nullopt, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveProjectBlocks, testing::ValuesIn(kBlocksCases),
                         CCaseName());

struct CLicenseCase {
    const char* m_pszName;
    std::string m_strResource;
    std::string m_strExpected;
};

class ArchiveProjectLicense : public ArchiveProjectLoad, public testing::WithParamInterface<CLicenseCase> {};

// License text ends at the first NUL, or at the end of the block if there is none. A lone '\n'
// gains a '\r', and every existing '\r' is kept.
TEST_P(ArchiveProjectLicense, GetsCarriageReturnLineFeedBreaks) {
    m_resources.Set("LICENSE", GetParam().m_strResource);
    ASSERT_TRUE(Load("A=1\n"));
    EXPECT_EQ(m_project.LicenseText, GetParam().m_strExpected);
}

const CLicenseCase kLicenseCases[] = {
    {"OnlyNulIsNoLicense", "\0"s, ""},
    {"LineFeedGainsCarriageReturn", "a\nb\n\0"s, "a\r\nb\r\n"},
    {"CarriageReturnLineFeedUnchanged", "a\r\nb\0"s, "a\r\nb"},
    {"DoubleCarriageReturnStays", "a\r\r\nb\0"s, "a\r\r\nb"},
    {"LoneCarriageReturnStays", "a\rb\0"s, "a\rb"},
    {"TextEndsAtFirstNul", "a\0b\0"s, "a"},
    {"WithoutNulTakesAllBytes", "a\nb", "a\r\nb"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveProjectLicense, testing::ValuesIn(kLicenseCases),
                         CCaseName());

struct CPwdTestCase {
    std::size_t m_nBytes;
    std::vector<std::uint32_t> m_expected;
};

class ArchiveProjectPwdTest : public ArchiveProjectLoad, public testing::WithParamInterface<CPwdTestCase> {};

// The block holds the bytes 0x10, 0x11 and so on. Only whole four-byte groups become little-endian
// words: 10 bytes give 0x13121110 and 0x17161514 and drop 0x18 and 0x19. 3 bytes give no word, yet
// Load still succeeds because the block is not empty.
TEST_P(ArchiveProjectPwdTest, TakesWholeLittleEndianWords) {
    std::string block;
    for (std::size_t i = 0; i < GetParam().m_nBytes; ++i) {
        block += static_cast<char>(0x10 + i);
    }
    m_resources.Set("PWDTEST", block);
    ASSERT_TRUE(Load(kProtected));
    EXPECT_EQ(m_project.PwdTest, GetParam().m_expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ArchiveProjectPwdTest,
                         testing::Values(CPwdTestCase{3, {}}, CPwdTestCase{4, {0x13121110}},
                                         CPwdTestCase{10, {0x13121110, 0x17161514}},
                                         CPwdTestCase{12, {0x13121110, 0x17161514, 0x1b1a1918}}));
}  // namespace
