// Bad input: the exit status, a message that names the fault, and no output
// or temporary file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SfxpackTestSupport.h"

using namespace sfxpack_test;

namespace {

struct CErrorCase {
    const char* m_szName;
    std::vector<std::string> m_arguments;  // "@x" is the file or folder x of the inputs
    // In the rows, 2 marks refusals of the command line itself, and 1 marks failures met while
    // reading inputs or creating the output.
    int m_nExitStatus;
    // The expected substring of standard error. It is also passed through Expand, so "@fifo" in a
    // message matches the real path.
    const char* m_szMessage;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const CErrorCase& testCase, std::ostream* stream) { *stream << testCase.m_szName; }

const std::vector<CErrorCase>& ErrorCases() {
    // The rows rely on the inputs SetUp creates. "source" is a folder. "password" is a plain text
    // file, so it also serves as a source that is not a ZIP and as a folder path that is really a
    // file. "blank" holds only white space, "fifo" is a named pipe, "huge" is one byte over 1 MiB,
    // and "long-line" is 4000 bytes with no newline. "nowhere" does not exist.
    static const std::vector<CErrorCase> cases = {
        {"MissingSource", {"-o", "@out/a.run", "@nowhere"}, 1, "cannot read the source"},
        {"NoSource", {"-o", "@out/a.run"}, 2, "no SOURCE"},
        {"TwoSources", {"-o", "@out/a.run", "@source", "@source"}, 2, "more than one SOURCE"},
        {"NoOutput", {"@source"}, 2, "no OUTPUT"},
        {"UnknownOption", {"--titel", "x", "-o", "@out/a.run", "@source"}, 2, "unknown option '--titel'"},
        {"OptionWithoutValue", {"-o", "@out/a.run", "@source", "--title"}, 2, "--title needs a value"},
        {"FlagWithValue", {"--autorun-forced=1", "-o", "@out/a.run", "@source"}, 2, "takes no value"},
        {"OptionTwice", {"--title", "a", "--title", "b", "-o", "@out/a.run", "@source"}, 2, "given twice"},
        {"NewlineInTitle", {"--title", "two\nlines", "-o", "@out/a.run", "@source"}, 2, "line break"},
        {"CarriageReturnInAutoRun", {"--autorun", "a\rb", "-o", "@out/a.run", "@source"}, 2, "line break"},
        {"BlankAroundTargetDir", {"--target-dir", " /opt/x", "-o", "@out/a.run", "@source"}, 2, "white space"},
        {"ForcedWithoutTargetDir", {"--target-dir-forced", "-o", "@out/a.run", "@source"}, 2, "needs --target-dir"},
        {"AutoRunTitleAlone", {"--autorun-title", "Go", "-o", "@out/a.run", "@source"}, 2, "needs --autorun"},
        {"DeployWithoutLicence", {"--deploy-licence", "l.txt", "-o", "@out/a.run", "@source"}, 2, "needs --licence"},
        {"BothPasswordOptions",
         {"--password", "x", "--password-file", "@password", "-o", "@out/a.run", "@source"},
         2,
         "either --password or --password-file"},
        {"BlankPassword", {"--password-file", "@blank", "-o", "@out/a.run", "@source"}, 2, "password is empty"},
        {"UnreadablePasswordFile", {"--password-file", "@nowhere", "-o", "@out/a.run", "@source"}, 1,
         "cannot read the password file"},
        {"BadRequiredSpace", {"--required-space", "12MB", "-o", "@out/a.run", "@source"}, 2, "decimal number"},
        {"RawWithoutName", {"--raw", "=x", "-o", "@out/a.run", "@source"}, 2, "NAME=FILE"},
        {"RawNameTooLong", {"--raw", "ABCDEFGHIJKLMNOP=x", "-o", "@out/a.run", "@source"}, 2, "longer than 15"},
        {"UnreadableLicence", {"--licence", "@nowhere", "-o", "@out/a.run", "@source"}, 1,
         "cannot read the licence file"},
        {"LicenceWithNul", {"--licence", "@nul-licence", "-o", "@out/a.run", "@source"}, 1, "NUL byte"},
        {"MissingStub", {"--stub", "@nowhere", "-o", "@out/a.run", "@source"}, 1, "cannot read the stub"},
        {"SourceFileIsNotAZip", {"-o", "@out/a.run", "@password"}, 1, "is not a ZIP file"},
        {"SourceWithAPipe", {"-o", "@out/a.run", "@with-pipe"}, 1, "not a file, a folder or a symbolic link"},
        {"OutputFolderMissing", {"-o", "@out/missing/a.run", "@source"}, 1, "cannot create a file in"},
        {"OutputFolderIsAFile", {"-o", "@password/a.run", "@source"}, 1, "cannot create a file in"},
        {"OutputIsAFolder", {"-o", "@out/taken", "@source"}, 1, "cannot create"},

        {"LevelTooHigh", {"--level", "10", "-o", "@out/a.run", "@source"}, 2, "compression level from 0 to 9"},
        {"LevelNotANumber", {"--level=fast", "-o", "@out/a.run", "@source"}, 2, "compression level from 0 to 9"},
        {"QuietAndVerbose", {"-q", "-v", "-o", "@out/a.run", "@source"}, 2, "either --quiet or --verbose"},

        {"LegacyProtectionWithoutPassword", {"--legacy-protection", "-o", "@out/a.run", "@source"}, 2,
         "--legacy-protection needs a password"},
        // Passwords whose key is the empty password's key in the legacy format.
        {"CyrillicPassword", {"--legacy-protection", "--password", "пароль", "-o", "@out/a.run", "@source"}, 2, "same as the empty password"},
        {"GreekPasswordFromFile", {"--legacy-protection", "--password-file", "@greek-password", "-o", "@out/a.run", "@source"}, 2,
         "same as the empty password"},
        {"FirstAlphabetLetterOnly", {"--legacy-protection", "--password", "vvvv", "-o", "@out/a.run", "@source"}, 2,
         "same as the empty password"},
        {"TabsAndHyphensAroundV", {"--legacy-protection", "--password", "v\tv-v\t-ß", "-o", "@out/a.run", "@source"}, 2,
         "same as the empty password"},

        // --deploy-licence names a file inside the target directory.
        {"DeployLicenceEmpty", {"--licence", "@licence", "--deploy-licence=", "-o", "@out/a.run", "@source"}, 2,
         "not empty"},
        {"DeployLicenceDot", {"--licence", "@licence", "--deploy-licence", ".", "-o", "@out/a.run", "@source"}, 2,
         "'.' or '..'"},
        {"DeployLicenceFolder", {"--licence", "@licence", "--deploy-licence", "docs/", "-o", "@out/a.run", "@source"},
         2, "separator at the end"},
        {"DeployLicenceBackslashFolder",
         {"--licence", "@licence", "--deploy-licence", "docs\\", "-o", "@out/a.run", "@source"}, 2,
         "separator at the end"},
        {"DeployLicenceClimbs",
         {"--licence", "@licence", "--deploy-licence", "../l.txt", "-o", "@out/a.run", "@source"}, 2, "'..'"},
        {"DeployLicenceClimbsInside",
         {"--licence", "@licence", "--deploy-licence", "a\\..\\..\\l.txt", "-o", "@out/a.run", "@source"}, 2,
         "'..'"},
        {"DeployLicenceDoubleSeparator",
         {"--licence", "@licence", "--deploy-licence", "a//l.txt", "-o", "@out/a.run", "@source"}, 2, "empty"},
        {"DeployLicenceAbsolute",
         {"--licence", "@licence", "--deploy-licence", "/etc/l.txt", "-o", "@out/a.run", "@source"}, 2,
         "relative to the target directory"},
        {"DeployLicenceRootedBackslash",
         {"--licence", "@licence", "--deploy-licence", "\\l.txt", "-o", "@out/a.run", "@source"}, 2,
         "relative to the target directory"},
        {"DeployLicenceDrive", {"--licence", "@licence", "--deploy-licence", "C:l.txt", "-o", "@out/a.run", "@source"},
         2, "relative to the target directory"},

        // Only regular files are read (standard input aside), and small ones
        // only where the content is held whole.
        {"FifoSource", {"-o", "@out/a.run", "@fifo"}, 1, "is neither a folder nor a regular file"},
        {"DeviceSource", {"-o", "@out/a.run", "/dev/zero"}, 1, "is neither a folder nor a regular file"},
        {"FifoPasswordFile", {"--password-file", "@fifo", "-o", "@out/a.run", "@source"}, 1,
         "password file '@fifo' is not a regular file"},
        {"DevZeroPasswordFile", {"--password-file", "/dev/zero", "-o", "@out/a.run", "@source"}, 1,
         "password file '/dev/zero' is not a regular file"},
        {"EndlessPasswordLine", {"--password-file", "@long-line", "-o", "@out/a.run", "@source"}, 1,
         "longer than 1 KiB"},
        {"FifoLicence", {"--licence", "@fifo", "-o", "@out/a.run", "@source"}, 1,
         "licence file '@fifo' is not a regular file"},
        {"DevZeroLicence", {"--licence", "/dev/zero", "-o", "@out/a.run", "@source"}, 1,
         "licence file '/dev/zero' is not a regular file"},
        {"HugeLicence", {"--licence", "@huge", "-o", "@out/a.run", "@source"}, 1, "larger than 1 MiB"},
        {"DevZeroStub", {"--stub", "/dev/zero", "-o", "@out/a.run", "@source"}, 1,
         "stub '/dev/zero' is not a regular file"},
        {"FifoStub", {"--stub", "@fifo", "-o", "@out/a.run", "@source"}, 1, "stub '@fifo' is not a regular file"},
        {"FifoBlockFile", {"--raw", "X=@fifo", "-o", "@out/a.run", "@source"}, 1, "is not a regular file"},
    };
    // The vector is built once on first call, and every call returns a reference to that same
    // object.
    return cases;
}

class PackErrorTest : public ::testing::TestWithParam<CErrorCase> {
protected:
    void SetUp() override {
        const fs::path& in = m_inputs.Path();
        fs::create_directory(in / "source");
        WriteFile(in / "source" / "file.txt", "content");
        fs::create_directory(in / "with-pipe");
        WriteFile(in / "with-pipe" / "a.txt", "a");
        // A pipe inside the folder gives the folder source an entry that is neither a file, a
        // folder nor a link. ASSERT stops the test if the pipe cannot be made.
        ASSERT_EQ(mkfifo((in / "with-pipe" / "b.fifo").c_str(), 0644), 0);
        WriteFile(in / "stub", kStubBytes);
        WriteFile(in / "password", "secret\n");
        WriteFile(in / "blank", "  \t\n");
        // The explicit length of 9 keeps the embedded NUL and the text after it; the literal alone
        // would end at the NUL.
        WriteFile(in / "nul-licence", std::string("text\0more", 9));
        WriteFile(in / "licence", "Licence text\n");
        WriteFile(in / "greek-password", "κωδικός\n");
        WriteFile(in / "long-line", std::string(4000, 'x'));
        // (1 << 20) + 1 = 1048577 bytes, one more than 1 MiB, so the size check must refuse it.
        WriteFile(in / "huge", std::string((std::size_t{1} << 20) + 1, 'x'));
        ASSERT_EQ(mkfifo((in / "fifo").c_str(), 0644), 0);
        fs::create_directory(in / "out");
        // The only thing "out" holds before the run. The test body then checks that "out" still
        // holds only "taken" and that "taken" is still empty.
        fs::create_directory(in / "out" / "taken");
    }

    // Puts "--stub <inputs>/stub" in front of the row's own arguments unless the row names --stub
    // itself. Otherwise sfxpack would look for its default stub beside the executable.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> arguments;
        const std::vector<std::string>& given = GetParam().m_arguments;
        if (std::find(given.begin(), given.end(), "--stub") == given.end()) {
            arguments = {"--stub", m_inputs / "stub"};
        }
        for (const std::string& argument : given) {
            arguments.push_back(Expand(argument));
        }
        return arguments;
    }

    // "@x" as the path of the input x, wherever it stands in the text.
    std::string Expand(std::string text) const {
        const std::size_t at = text.find('@');
        if (at == std::string::npos) {
            return text;
        }
        // find_first_of gives npos when neither character follows; std::min clamps that to the
        // size, so the tail substr is empty.
        const std::size_t end = std::min(text.find_first_of("'=", at), text.size());
        // For "X=@fifo", at is 2 and end is 7, giving "X=" plus the fifo's path. For "stub '@fifo'
        // is not", the name stops at the quote and the rest of the text is kept.
        return text.substr(0, at) + (m_inputs / text.substr(at + 1, end - at - 1)) + text.substr(end);
    }

    CScratchFolder m_inputs;
};

TEST_P(PackErrorTest, FailsWithItsStatusAndMessageAndLeavesNothingBehind) {
    const CRunResult result = RunSfxpack(Arguments());
    EXPECT_EQ(result.m_nExitStatus, GetParam().m_nExitStatus) << result.m_strStderr;
    // The message is expanded the same way as the arguments, so a message naming an input matches
    // its full path.
    EXPECT_NE(result.m_strStderr.find(Expand(GetParam().m_szMessage)), std::string::npos) << result.m_strStderr;
    EXPECT_TRUE(result.m_strStderr.starts_with("sfxpack: ")) << result.m_strStderr;
    // Nothing is left behind: "out" must hold only "taken", so neither the output nor any
    // temporary file survived the failure.
    EXPECT_EQ(ListFolder(m_inputs.Path() / "out"), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_empty(m_inputs.Path() / "out" / "taken"));
    // Command-line refusals (status 2) must also point the user at --help.
    if (GetParam().m_nExitStatus == 2) {
        EXPECT_NE(result.m_strStderr.find("--help"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, PackErrorTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& testCase) { return std::string(testCase.param.m_szName); });

TEST(PackOutputFolderTest, ReadOnlyOutputFolderFailsAndStaysEmpty) {
    // The superuser writes through missing permission bits, so the creation would not fail and the
    // test would prove nothing.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    CScratchFolder scratch;
    fs::create_directory(scratch.Path() / "source");
    WriteFile(scratch.Path() / "stub", kStubBytes);
    const fs::path out = scratch.Path() / "out";
    fs::create_directory(out);
    // Read and search only: the folder can be listed but no file can be created in it.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    const CRunResult result =
        RunSfxpack({"--stub", scratch / "stub", "-o", (out / "a.run").string(), scratch / "source"});
    // Write access is restored right after the run, before any expectation, so the folder is
    // writable again whatever the outcome.
    fs::permissions(out, fs::perms::owner_all);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_NE(result.m_strStderr.find("cannot create a file in"), std::string::npos) << result.m_strStderr;
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(PackInformationTest, HelpAndVersionSucceedOnStandardOutput) {
    const CRunResult help = RunSfxpack({"--help"});
    EXPECT_EQ(help.m_nExitStatus, 0);
    // --help must reach standard output with status 0 and contain each of these headings and
    // option names.
    for (const char* part : {"SYNOPSIS", "--password-file", "--raw NAME=FILE", "--level N", "--dereference", "--quiet",
                             "--verbose", "WHAT SFXPACK REFUSES", "EXIT STATUS"}) {
        EXPECT_NE(help.m_strStdout.find(part), std::string::npos) << part;
    }
    const CRunResult version = RunSfxpack({"--version"});
    EXPECT_EQ(version.m_nExitStatus, 0);
    EXPECT_TRUE(version.m_strStdout.starts_with("sfxpack ")) << version.m_strStdout;
}

}  // namespace
