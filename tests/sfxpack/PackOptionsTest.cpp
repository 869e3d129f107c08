// Every option comes back, key by key, exactly as the stub's project reader
// reads the PROJECT text.
#include <gtest/gtest.h>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

using KeyValues = std::map<std::string, std::string>;

struct COptionCase {
    const char* m_szName;
    std::vector<std::string> m_arguments;  // "@licence" stands for a licence file
    KeyValues m_expected;                  // keys that must hold exactly these values
    std::vector<std::string> m_absent;     // keys that must not be written
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const COptionCase& testCase, std::ostream* stream) { *stream << testCase.m_szName; }

// Built on first call and kept in a function-local static, so the parameter generator and the name
// lambda both read the same rows.
const std::vector<COptionCase>& OptionCases() {
    static const std::vector<COptionCase> cases = {
        {"Defaults",
         {},
         {{"MRVPackVersion", "1"},
          {"PasswordProtected", "0"},
          {"TargetDirForced", "0"},
          {"AutoRun", "0"},
          {"AutoRunForced", "0"},
          {"AutoRunHidden", "0"},
          {"DeployLicenseFile", "0"}},
         {"WndTitle", "TargetDir", "AutoRunFile", "AutoRunTitle", "DeployLicensePath"}},
        {"Title", {"--title", "Setup \xE2\x80\x93 \xC3\x9C = 1.0 #x"}, {{"WndTitle", "Setup \xE2\x80\x93 \xC3\x9C = 1.0 #x"}}, {}},
        {"TitleInEqualsForm", {"--title=a=b"}, {{"WndTitle", "a=b"}}, {}},
        {"EmptyTitle", {"--title", ""}, {{"WndTitle", ""}}, {}},
        {"TargetDirMacro", {"--target-dir", "[Temp]/x"}, {{"TargetDir", "[Temp]/x"}, {"TargetDirForced", "0"}}, {}},
        {"TargetDirRelative", {"--target-dir", "./x"}, {{"TargetDir", "./x"}}, {}},
        // A trailing backslash must not swallow the next line.
        {"TargetDirEndingInBackslash",
         {"--target-dir", "C:\\Program Files\\App\\", "--target-dir-forced"},
         {{"TargetDir", "C:\\Program Files\\App\\"}, {"TargetDirForced", "1"}},
         {}},
        {"InnerTabsStay", {"--title", "a\tb  c"}, {{"WndTitle", "a\tb  c"}}, {}},
        {"Licence",
         {"--licence", "@licence", "--deploy-licence", "docs/LICENCE.txt"},
         {{"DeployLicenseFile", "1"}, {"DeployLicensePath", "docs/LICENCE.txt"}},
         {}},
        {"AutoRun",
         {"--autorun", "bin/run.sh", "--autorun-title", "Start it \\", "--autorun-forced", "--autorun-hidden"},
         {{"AutoRun", "1"},
          {"AutoRunFile", "bin/run.sh"},
          {"AutoRunTitle", "Start it \\"},
          {"AutoRunForced", "1"},
          {"AutoRunHidden", "1"}},
         {}},
        {"RequiredSpaceGiven", {"--required-space", "123456789012"}, {{"RequiredSpace", "123456789012"}}, {}},
    };
    return cases;
}

class PackOptionsTest : public ::testing::TestWithParam<COptionCase> {};

TEST_P(PackOptionsTest, EveryOptionComesBackUnderItsKey) {
    CScratchFolder scratch;
    fs::create_directory(scratch.Path() / "source");
    WriteFile(scratch.Path() / "stub", kStubBytes);
    WriteFile(scratch.Path() / "licence.txt", "licence");
    // Copied because GetParam is const; "@licence" can only become a real path here, since the
    // scratch folder exists only while the test runs.
    std::vector<std::string> arguments = GetParam().m_arguments;
    for (std::string& argument : arguments) {
        if (argument == "@licence") {
            argument = scratch / "licence.txt";
        }
    }
    // Stub, output and source go after the case's options, so the source folder is always the last
    // argument whatever the case passes.
    arguments.insert(arguments.end(), {"--stub", scratch / "stub", "-o", scratch / "out", scratch / "source"});
    const CRunResult result = RunSfxpack(arguments);
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;

    // ProjectValues reads the written PROJECT text back into a key-to-value map, the same view the
    // stub's project reader has.
    const KeyValues values = CPackedArchive(scratch.Path() / "out").ProjectValues();
    for (const auto& [key, value] : GetParam().m_expected) {
        // ASSERT rather than EXPECT because at() on the next line throws for a missing key; the
        // key is streamed so the failure names it.
        ASSERT_TRUE(values.contains(key)) << key;
        EXPECT_EQ(values.at(key), value) << key;
    }
    // Absent means not written at all: Defaults requires WndTitle to be missing, while EmptyTitle
    // requires it present with an empty value.
    for (const std::string& key : GetParam().m_absent) {
        EXPECT_FALSE(values.contains(key)) << key;
    }
}

// Test names come from m_szName, giving names like Options/PackOptionsTest.Defaults, so the names
// must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, PackOptionsTest, ::testing::ValuesIn(OptionCases()),
                         [](const auto& testCase) { return std::string(testCase.param.m_szName); });

}  // namespace
