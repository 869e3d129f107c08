// One extraction run from end to end through a scripted host: what lands on
// disk, what the host is told, and every way a run can fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "EngineTestFixture.h"
#include "ZipReader.h"

using namespace EngineTest;
using ZipTestSupport::Quote;
using ZipTestSupport::RunShell;

namespace {

class ExtractionEngineTest : public CEngineTest {};

// A tree with what an installer carries: nested folders, an empty folder, an
// empty file, a read-only file, an executable, a set-user-ID file, a UTF-8
// name, a relative link and data larger than one 64 KiB buffer.
void MakeSourceTree(const fs::path& source) {
    std::string big;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245 + 12345;
        big += static_cast<char>('a' + (seed >> 16) % 7);
    }
    WriteFile(source / "Docs/Read Me.txt", "Read me first.\r\n");
    WriteFile(source / "bin/tool", big);
    WriteFile(source / "data/empty.bin", "");
    WriteFile(source / "data/readonly.txt", "do not change");
    WriteFile(source / "data/setuid", "#!/bin/sh\n");
    WriteFile(source / "Grüße.txt", "UTF-8 name");
    fs::create_directories(source / "emptydir");
    fs::create_symlink("../Docs/Read Me.txt", source / "bin/readme-link");
    chmod((source / "bin/tool").c_str(), 0755);
    chmod((source / "data/readonly.txt").c_str(), 0444);
    chmod((source / "data/setuid").c_str(), 04755);
    std::int64_t time = 1600000000;
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        if (!item.is_symlink() && item.is_regular_file()) {
            const timespec times[2] = {{time, 0}, {time, 0}};
            utimensat(AT_FDCWD, item.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
            time += 3601;
        }
    }
}

std::int64_t LastWriteTime(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_mtim.tv_sec;
}

TEST_F(ExtractionEngineTest, ExtractsAnInfoZipArchiveIntoTheSameTree) {
    const fs::path source = m_dir.Path() / "source";
    MakeSourceTree(source);
    const fs::path archive = m_dir.Path() / "tree.zip";
    RunShell("cd " + Quote(source) + " && zip -q -r -y " + Quote(archive) + " .");
    SetArchive(ZipTestSupport::ReadBytes(archive));

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    int compared = 0;
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        const fs::path extracted = m_target / item.path().lexically_relative(source);
        SCOPED_TRACE(extracted.string());
        ++compared;
        if (item.is_symlink()) {
            ASSERT_TRUE(fs::is_symlink(extracted));
            EXPECT_EQ(fs::read_symlink(extracted), fs::read_symlink(item.path()));
        } else if (item.is_directory()) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(extracted)));
        } else {
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(extracted)));
            EXPECT_EQ(ReadFile(extracted), ReadFile(item.path()));
            // Permission bits only: the set-user-ID bit is never restored.
            EXPECT_EQ(Permissions(extracted), Permissions(item.path()) & 0777);
            EXPECT_EQ(LastWriteTime(extracted), LastWriteTime(item.path()));
        }
    }
    EXPECT_EQ(compared, 11);
}

TEST_F(ExtractionEngineTest, TellsTheHostEveryStepInOrder) {
    SetArchive(CZipBuilder().Directory("Dir/").File("Dir/File.txt", "x"));

    Run();

    const std::string directory = m_target.string() + "/Dir";
    const std::vector<std::string> expected = {
        "BeginRun",
        "PumpMessages",
        "ShowStatus Reading the archive",
        "ShowStatus Creating directory " + directory,
        "PumpMessages",
        "ShowStatus Extracting Dir/File.txt",
        "PumpMessages",
        "EndRun succeeded",
    };
    EXPECT_EQ(m_host.m_calls, expected);
    ASSERT_EQ(m_host.m_statuses.size(), 3u);
    EXPECT_EQ(m_host.m_statuses[0].m_nIndex, 0u);
    EXPECT_EQ(m_host.m_statuses[0].m_nCount, 1u);
    EXPECT_EQ(m_host.m_statuses[2].m_nIndex, 1u);
    EXPECT_EQ(m_host.m_statuses[2].m_nCount, 2u);
    EXPECT_TRUE(m_engine.IsRunning());  // the wizard moves on; the next run sets it again
}

TEST_F(ExtractionEngineTest, AnEmptyArchiveSucceedsAtOnceAfterTheLicence) {
    SetArchive(CZipBuilder());
    theProject.DeployLicenseFile = 1;
    theProject.DeployLicensePath = "licence.txt";
    theProject.LicenseText = "Terms\r\n";

    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(ReadFile(At("licence.txt")), "Terms\r\n");
}

TEST_F(ExtractionEngineTest, AbsoluteAndDriveNamesLandInsideTheTarget) {
    SetArchive(CZipBuilder().File("/abs/one.txt", "1").File("C:/two.txt", "2").File("//three.txt", "3"));

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(ReadFile(At("abs/one.txt")), "1");
    EXPECT_EQ(ReadFile(At("two.txt")), "2");
    EXPECT_EQ(ReadFile(At("three.txt")), "3");
    EXPECT_FALSE(Exists("/abs/one.txt"));
}

TEST_F(ExtractionEngineTest, LinksThatStayInsideAreCreatedAsLinks) {
    SetArchive(CZipBuilder()
                   .File("lib/libx.so.1", "elf")
                   .Link("lib/libx.so", "libx.so.1")
                   .Link("bin/up", "../lib/./libx.so.1")
                   .Link("here", "."));

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(fs::read_symlink(At("lib/libx.so")), "libx.so.1");
    EXPECT_EQ(fs::read_symlink(At("bin/up")), "../lib/./libx.so.1");
    EXPECT_EQ(ReadFile(At("bin/up")), "elf");
    EXPECT_TRUE(fs::is_symlink(At("here")));
}

TEST_F(ExtractionEngineTest, ReadOnlyEntriesLoseTheirWriteBits) {
    CZipBuilder builder;
    builder.Add({"dos-readonly.txt", "r", 0, CZipBuilder::kDosReadOnly, false});
    builder.Add({"unix.txt", "u", CZipBuilder::kUnixFile | 06775, CZipBuilder::kDosReadOnly, false});
    SetArchive(builder);

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(Permissions(At("dos-readonly.txt")), 0444u);
    EXPECT_EQ(Permissions(At("unix.txt")), 0555u);
}

// A failure row: the archive and the situation on disk, the one message
// that the run ends with, and what must (not) be on disk afterwards.
struct CFailureCase {
    const char* m_pszName;
    std::function<void(CEngineTest&)> m_prepare;  // also supplies the archive
    std::function<std::string(const CEngineTest&)> m_expectedMessage;
    std::function<void(const CEngineTest&)> m_checkDisk;
};

class ExtractionFailureTest : public CEngineTest, public testing::WithParamInterface<CFailureCase> {};

std::string Long(char c, std::size_t n) { return std::string(n, c); }

const CFailureCase kFailures[] = {
    {"MissingArchiveFailsWhileReading", [](CEngineTest&) {},
     [](const CEngineTest&) { return ErrorWhen("reading the archive"); }, nullptr},
    {"MalformedArchiveFailsWhileReading",
     [](CEngineTest& t) { t.m_resources.Set("ARCHIVE", std::string_view("PK\x05\x06 is not enough of an archive")); },
     [](const CEngineTest&) { return ErrorWhen("reading the archive"); }, nullptr},
    {"BadCrcFailsOnThatEntryAndRemovesItsFile",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().File("ok.txt", "fine").Add({"Dir/Broken.TXT", "data", 0, 0, true}));
     },
     [](const CEngineTest&) { return ErrorWhen("extracting dir/broken.txt"); },
     [](const CEngineTest& t) {
         EXPECT_EQ(ReadFile(t.At("ok.txt")), "fine");  // earlier entries stay
         EXPECT_TRUE(fs::is_directory(t.At("Dir")));
         EXPECT_FALSE(Exists(t.At("Dir/Broken.TXT")));
     }},
    {"LicenceThatCannotBeWrittenFailsBeforeAnyEntry",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().File("a.txt", "a"));
         theProject.DeployLicenseFile = 1;
         theProject.DeployLicensePath = "licence.txt";
         fs::create_directory(t.At("licence.txt"));
     },
     [](const CEngineTest&) { return ErrorWhen("extracting licence.txt: " + std::string(std::strerror(EISDIR))); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("a.txt"))); }},
    {"DirectoryEntryOverAnExistingFileFails",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().Directory("Sub/").File("Sub/a.txt", "a"));
         WriteFile(t.At("Sub"), "a file");
     },
     [](const CEngineTest& t) {
         return ErrorWhen("creating directory " + t.LowerTarget() + "/sub: " + std::strerror(ENOTDIR));
     },
     [](const CEngineTest& t) { EXPECT_EQ(ReadFile(t.At("Sub")), "a file"); }},
    {"FullDiskFailsOnTheEntryBeingWrittenAndRemovesItsFile",
     [](CEngineTest& t) {
         // Big.bin reaches the file in more than one piece.
         t.SetArchive(CZipBuilder().File("first.txt", "complete").File("Big.bin", Long('b', 3 * CZipReader::kBufferSize)));
         t.m_faults.emplace().FailWritesFrom(3);
     },
     [](const CEngineTest&) { return ErrorWhen("extracting big.bin: " + std::string(std::strerror(ENOSPC))); },
     [](const CEngineTest& t) {
         EXPECT_EQ(ReadFile(t.At("first.txt")), "complete");
         EXPECT_EQ(t.m_faults->Writes(), 3);  // the failing write came after data was written
         EXPECT_FALSE(Exists(t.At("Big.bin")));
     }},
    // A disk without a free inode or block refuses the creation itself.
    {"NoRoomForANewFileGivesTheSystemsReason",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().File("New.txt", "data"));
         t.m_faults.emplace().FailCreations();
     },
     [](const CEngineTest&) { return ErrorWhen("extracting new.txt: " + std::string(std::strerror(ENOSPC))); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("New.txt"))); }},
    {"NoRoomForAFolderGivesTheSystemsReason",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().File("Sub/Deep.txt", "data"));
         t.m_faults.emplace().FailCreations();
     },
     [](const CEngineTest&) { return ErrorWhen("extracting sub/deep.txt: " + std::string(std::strerror(ENOSPC))); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("Sub"))); }},
    {"NoRoomForALinkGivesTheSystemsReason",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().Link("Here", "."));
         t.m_faults.emplace().FailCreations();
     },
     [](const CEngineTest&) { return ErrorWhen("extracting here: " + std::string(std::strerror(ENOSPC))); },
     [](const CEngineTest& t) { EXPECT_FALSE(fs::is_symlink(t.At("Here"))); }},
    {"DotDotNameIsRefusedBeforeAnythingIsWritten",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().File("a.txt", "a").File("sub/../../Evil.txt", "evil")); },
     [](const CEngineTest&) { return RefusedWhen("extracting sub/../../evil.txt", EEntryFault::DotDotSegment); },
     [](const CEngineTest& t) {
         EXPECT_TRUE(Exists(t.At("a.txt")));
         EXPECT_FALSE(Exists(t.At("sub")));
         EXPECT_FALSE(Exists(t.m_outside / "Evil.txt"));
     }},
    {"DotDotDirectoryIsRefused", [](CEngineTest& t) { t.SetArchive(CZipBuilder().Directory("../Up/")); },
     [](const CEngineTest& t) { return RefusedWhen("creating directory " + t.LowerTarget() + "/../up", EEntryFault::DotDotSegment); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.m_outside / "Up")); }},
    {"OverlongPathIsRefusedBeforeAnythingIsWritten",
     [](CEngineTest& t) {
         std::string name;
         for (int i = 0; i < 22; ++i) {
             name += Long('D', 190) + "/";
         }
         t.SetArchive(CZipBuilder().File(name + "f.txt", "x"));
     },
     [](const CEngineTest&) {
         std::string name;
         for (int i = 0; i < 22; ++i) {
             name += Long('d', 190) + "/";
         }
         // The system's limit, in bytes on Linux.
         return ErrorWhen("extracting " + name + "f.txt: its path is longer than the " +
                          std::to_string(PATH_MAX - 1) + " characters that the system takes");
     },
     [](const CEngineTest& t) { EXPECT_TRUE(fs::is_empty(t.m_target)); }},
    {"NulInANameIsRefusedBeforeAnythingIsWritten",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().File(std::string("Cut.txt\0.evil", 13), "x")); },
     [](const CEngineTest&) { return RefusedWhen(std::string("extracting cut.txt\0.evil", 24), EEntryFault::NulByte); },
     [](const CEngineTest& t) { EXPECT_TRUE(fs::is_empty(t.m_target)); }},
    {"NulInALinkTargetIsRefused",
     [](CEngineTest& t) {
         // Cut at the NUL, "..\0" and "..\0x" would read as "..": links
         // chained through them climb out.
         t.SetArchive(CZipBuilder().Link("Up", std::string("..\0", 3)));
     },
     [](const CEngineTest&) { return RefusedWhen("extracting up", EEntryFault::UnsafeLinkTarget); },
     [](const CEngineTest& t) { EXPECT_TRUE(fs::is_empty(t.m_target)); }},
    {"LinkToAnAbsoluteTargetIsRefused",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().Link("Passwd", "/etc/passwd")); },
     [](const CEngineTest&) { return RefusedWhen("extracting passwd", EEntryFault::UnsafeLinkTarget); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("Passwd"))); }},
    {"LinkClimbingOutIsRefused",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().Link("sub/up", "../../outside")); },
     [](const CEngineTest&) { return RefusedWhen("extracting sub/up", EEntryFault::UnsafeLinkTarget); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("sub"))); }},
    {"LinkLeadingOutThroughAnotherLinkIsRefused",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().Link("self", ".").Link("Escape", "self/..")); },
     [](const CEngineTest&) { return RefusedWhen("extracting escape", EEntryFault::UnsafeLinkTarget); },
     [](const CEngineTest& t) {
         EXPECT_TRUE(fs::is_symlink(t.At("self")));
         EXPECT_FALSE(Exists(t.At("Escape")));
     }},
    {"LinkBeforeTheLinkItLeadsOutThroughIsRefused",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().Link("Escape", "self/..").Link("self", ".")); },
     [](const CEngineTest&) { return RefusedWhen("extracting escape", EEntryFault::UnsafeLinkTarget); },
     [](const CEngineTest& t) { EXPECT_TRUE(fs::is_empty(t.m_target)); }},
    {"NothingIsWrittenThroughALinkedFolder",
     [](CEngineTest& t) {
         fs::create_directory(t.m_outside / "elsewhere");
         fs::create_directory_symlink(t.m_outside / "elsewhere", t.At("Out"));
         t.SetArchive(CZipBuilder().File("Out/sub/x.txt", "x"));
     },
     [](const CEngineTest&) { return ErrorWhen("extracting out/sub/x.txt"); },
     [](const CEngineTest& t) { EXPECT_TRUE(fs::is_empty(t.m_outside / "elsewhere")); }},
    {"ArchiveLinkAsFolderOfALaterEntryIsRefused",
     [](CEngineTest& t) { t.SetArchive(CZipBuilder().Link("inner", "real").Directory("real/").File("inner/x.txt", "x")); },
     [](const CEngineTest&) { return ErrorWhen("extracting inner/x.txt"); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("real/x.txt"))); }},
    {"ProtectedArchiveWithoutCheckedPasswordFailsWhileDecrypting",
     [](CEngineTest& t) {
         t.SetArchive(CZipBuilder().File("a.txt", "a"));
         theProject.PasswordProtected = 1;
     },
     [](const CEngineTest&) { return ErrorWhen("decrypting... (this may take a while)"); },
     [](const CEngineTest& t) { EXPECT_FALSE(Exists(t.At("a.txt"))); }},
};

TEST_P(ExtractionFailureTest, EndsWithOneMessage) {
    GetParam().m_prepare(*this);

    Run();

    EXPECT_EQ(FailureMessage(), GetParam().m_expectedMessage(*this));
    EXPECT_FALSE(m_engine.IsRunning());
    EXPECT_EQ(m_host.m_calls.back(), "EndRun failed");
    if (GetParam().m_checkDisk) {
        GetParam().m_checkDisk(*this);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtractionFailureTest, testing::ValuesIn(kFailures), RowName<CFailureCase>);

TEST_F(ExtractionEngineTest, AbortRequestedWhilePumpingStopsBeforeTheNextEntry) {
    CZipBuilder builder;
    for (int i = 0; i < 5; ++i) {
        builder.File("f" + std::to_string(i) + ".txt", "data");
    }
    SetArchive(builder);
    // Pump 1 is at the start of the run, pump n + 1 after entry n.
    m_host.m_onPump = [this](int pump) {
        EXPECT_TRUE(m_engine.IsRunning());  // from the first pump on
        if (pump == 3) {
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    EXPECT_FALSE(m_engine.IsRunning());
    EXPECT_TRUE(Exists(At("f1.txt")));
    EXPECT_FALSE(Exists(At("f2.txt")));

    NextRun();
    m_host.m_onPump = nullptr;
    Run(true);

    EXPECT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_TRUE(Exists(At("f4.txt")));
    EXPECT_FALSE(m_host.ShowedStatus("Reading the archive"));
    EXPECT_EQ(m_resources.m_nArchiveLookups, 1);
}

// Larger than two pump intervals of the engine (4 MiB each).
const std::string kLongData = Long('L', std::size_t{9} << 20);

TEST_F(ExtractionEngineTest, ALongEntryPumpsMessagesWhileItIsWritten) {
    SetArchive(CZipBuilder().File("long.bin", kLongData));

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    const std::vector<std::string> expected = {
        "BeginRun",     "PumpMessages", "ShowStatus Reading the archive", "ShowStatus Extracting long.bin",
        "PumpMessages", "PumpMessages", "PumpMessages",                   "EndRun succeeded",
    };
    EXPECT_EQ(m_host.m_calls, expected);
    EXPECT_EQ(fs::file_size(At("long.bin")), kLongData.size());
}

TEST_F(ExtractionEngineTest, AnAbortInsideALongEntryRemovesItsFile) {
    SetArchive(CZipBuilder().File("first.txt", "done").File("long.bin", kLongData).File("after.txt", "never"));
    // Pump 1 starts the run, pump 2 follows first.txt, pump 3 is within long.bin.
    m_host.m_onPump = [this](int pump) {
        if (pump == 3) {
            EXPECT_TRUE(Exists(At("long.bin")));  // being written
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    EXPECT_EQ(m_host.m_nPumps, 3);
    EXPECT_EQ(ReadFile(At("first.txt")), "done");
    EXPECT_FALSE(Exists(At("long.bin")));
    EXPECT_FALSE(Exists(At("after.txt")));
}

// Over many quick entries the status is drawn at most every 40 ms; the
// waiting one is drawn before a question and before the end of the run,
// and every question and message stays as it was.
TEST_F(ExtractionEngineTest, StatusIsDrawnAtMostEveryIntervalAndBeforeWhatFollows) {
    CZipBuilder builder;
    for (int i = 0; i < 40; ++i) {
        builder.File("f" + std::to_string(i) + ".txt", "x");
    }
    SetArchive(builder);
    WriteFile(At("f25.txt"), "old");
    m_host.m_overwriteAnswers = {CExtractionHost::AnswerYes};
    m_clockStep = {};
    m_host.m_onPump = [this](int) { m_now += std::chrono::milliseconds(10); };  // an entry takes 10 ms

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    std::vector<std::string> statuses;
    for (const std::string& call : m_host.m_calls) {
        if (call.starts_with("ShowStatus ") || call.starts_with("AskOverwrite ")) {
            statuses.push_back(call);
        }
    }
    // Reading (the run's first pump came before it), then every fourth
    // entry (40 ms apart), the question's entry before it, and the last
    // entry before the end.
    const std::vector<std::string> expected = {
        "ShowStatus Reading the archive",
        "ShowStatus Extracting f4.txt",
        "ShowStatus Extracting f8.txt",
        "ShowStatus Extracting f12.txt",
        "ShowStatus Extracting f16.txt",
        "ShowStatus Extracting f20.txt",
        "ShowStatus Extracting f24.txt",
        "ShowStatus Extracting f25.txt",
        "AskOverwrite The destination file 'f25.txt' already exists.\n\nOverwrite this file?",
        "ShowStatus Extracting f29.txt",
        "ShowStatus Extracting f33.txt",
        "ShowStatus Extracting f37.txt",
        "ShowStatus Extracting f39.txt",
    };
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(m_host.m_calls.back(), "EndRun succeeded");
    EXPECT_EQ(m_host.m_statuses.back().m_nIndex, 39u);
    EXPECT_EQ(ReadFile(At("f39.txt")), "x");
}

// Text-like data that deflates as real files do, larger than the entries
// that the reader decodes into a buffer of its own.
std::string LargeText() {
    std::string text;
    for (std::uint32_t state = 11; text.size() < CZipReader::kWholeEntryLimit + (3 << 20);) {
        state = state * 1103515245u + 12345u;
        text += "word" + std::to_string(state >> 20) + ((state >> 8) % 9 == 0 ? "\n" : " ");
    }
    return text;
}

// A large deflated entry is decoded straight into the mapped file; the file
// is byte-exact, gets its attributes, and a CRC failure still removes it.
TEST_F(ExtractionEngineTest, ALargeDeflatedEntryIsDecodedIntoTheMappedFile) {
    // Whatever the creation mask, a new file is its owner's alone, so
    // no one else can shrink it under the mapping.
    const mode_t oldMask = umask(0);
    const std::string text = LargeText();
    SetArchive(CZipBuilder().File("first.txt", "first").DeflatedFile("sub/large.txt", text));
    m_faults.emplace();

    Run();
    umask(oldMask);

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_faults->Mappings(), 1);
    EXPECT_EQ(m_faults->Writes(), 1);  // first.txt only
    EXPECT_TRUE(ReadFile(At("sub/large.txt")) == text);
    EXPECT_EQ(Permissions(At("sub/large.txt")), 0644u);
}

TEST_F(ExtractionEngineTest, ACrcFailureInTheMappedFileRemovesIt) {
    const mode_t oldMask = umask(022);
    SetArchive(CZipBuilder().File("first.txt", "first").DeflatedFile("large.txt", LargeText(), true));
    m_faults.emplace();

    Run();
    umask(oldMask);

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting large.txt"));
    EXPECT_EQ(m_faults->Mappings(), 1);
    EXPECT_EQ(ReadFile(At("first.txt")), "first");
    EXPECT_FALSE(Exists(At("large.txt")));
}

// Another program of the user's cuts the file short while it is decoded
// into its memory: without a guard the next store there would be a bus
// error that ends the process. The entry fails instead, as a file error
// with that reason (not as damage of the archive), and its file is removed.
TEST_F(ExtractionEngineTest, AMappedFileCutShortByAnotherProgramFailsItsEntry) {
    const mode_t oldMask = umask(022);
    SetArchive(CZipBuilder().File("first.txt", "first").DeflatedFile("large.txt", LargeText()));
    m_faults.emplace();
    const fs::path large = At("large.txt");
    m_faults->WrapFills([large](const IWritableFile::Filler& decode) -> IWritableFile::Filler {
        return [large, &decode](std::span<std::uint8_t> memory) {
            EXPECT_EQ(truncate(large.c_str(), 4096), 0);  // as `truncate -s 4096` would
            decode(memory);
        };
    });

    Run();
    umask(oldMask);

    EXPECT_EQ(FailureMessage(),
              ErrorWhen("extracting large.txt: the file was cut short by another program while it was written"));
    EXPECT_FALSE(m_engine.DidLastRunFindDamage());
    EXPECT_EQ(ReadFile(At("first.txt")), "first");
    EXPECT_FALSE(Exists(large));
}

// While a large entry is decoded into its file the interface is kept
// alive, and an abort then stops the decoding in the middle: the run ends
// as aborted and the file is removed. The decoding here never ends by
// itself (it holds on to the memory until it goes away), so only the
// abort can end it.
TEST_F(ExtractionEngineTest, AnAbortStopsTheDecodingOfALargeEntry) {
    const mode_t oldMask = umask(022);
    SetArchive(CZipBuilder().File("first.txt", "first").DeflatedFile("large.txt", LargeText()));
    m_faults.emplace();
    std::atomic<bool> bDecoding{false};
    std::atomic<bool> bDecoded{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    m_faults->WrapFills([&](const IWritableFile::Filler& decode) -> IWritableFile::Filler {
        return [&](std::span<std::uint8_t> memory) {
            bDecoding = true;
            while (std::chrono::steady_clock::now() < deadline) {
                memory[0] = 'w';
                poll(nullptr, 0, 1);
            }
            decode(memory);
            bDecoded = true;
        };
    });
    int nPumpsWhileDecoding = 0;
    m_host.m_onPump = [&](int) {
        if (bDecoding && ++nPumpsWhileDecoding == 3) {
            m_engine.RequestAbort();
        }
    };

    Run();
    umask(oldMask);

    EXPECT_EQ(FailureMessage(), kAborted);
    EXPECT_GE(nPumpsWhileDecoding, 3);
    EXPECT_FALSE(bDecoded);
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the decoding was not stopped";
    EXPECT_EQ(ReadFile(At("first.txt")), "first");
    EXPECT_FALSE(Exists(At("large.txt")));
}

struct CDirectoryModeCase {
    const char* m_pszName;
    std::uint32_t m_nUnixMode;  // 0: an entry made on MS-DOS
    unsigned m_nExpected;
};

TEST_F(ExtractionEngineTest, DirectoryModesAreSetAtTheEndOfTheRunDeepestFirst) {
    const mode_t oldMask = umask(022);
    const CDirectoryModeCase cases[] = {
        {"private", 0700, 0700},
        {"private/shared", 0775, 0775},  // wider than the mask lets mkdir make it
        {"private/readonly", 0555, 0555},
        {"private/readonly/inner", 0500, 0500},
        {"dos", 0, 0755},  // no stored mode: the default
    };
    CZipBuilder builder;
    // Deepest entries first, so the end of the run must sort them.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
        builder.Add({std::string(it->m_pszName) + "/", "", it->m_nUnixMode == 0 ? 0 : CZipBuilder::kUnixDirectory | it->m_nUnixMode,
                     CZipBuilder::kDosDirectory, false});
    }
    builder.File("private/readonly/inner/file.txt", "inside").File("private/readonly/late.txt", "late");
    SetArchive(builder);

    Run();
    umask(oldMask);

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    for (const CDirectoryModeCase& c : cases) {
        EXPECT_EQ(Permissions(At(c.m_pszName)), c.m_nExpected) << c.m_pszName;
    }
    EXPECT_EQ(ReadFile(At("private/readonly/inner/file.txt")), "inside");
    EXPECT_EQ(ReadFile(At("private/readonly/late.txt")), "late");
}

TEST_F(ExtractionEngineTest, DirectoryModesGoDeepestFirstAndInArchiveOrderWithinADepth) {
    m_faults.emplace();
    CZipBuilder builder;
    for (const char* pszName : {"a/", "b/", "a/x/", "b/y/", "a/x/z/", "c/", "b/w/"}) {
        builder.Add({pszName, "", CZipBuilder::kUnixDirectory | 0755, CZipBuilder::kDosDirectory, false});
    }
    SetArchive(builder);

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    EXPECT_EQ(m_faults->ModesSet(), (std::vector<std::string>{"a/x/z", "a/x", "b/y", "b/w", "a", "b", "c"}));
}

TEST_F(ExtractionEngineTest, DirectoryModesOnlyChangeFoldersThatTheRunCreated) {
    fs::create_directory(At("existing"));
    fs::permissions(At("existing"), fs::perms(0751));
    CZipBuilder builder;
    builder.Add({"existing/", "", CZipBuilder::kUnixDirectory | 0700, CZipBuilder::kDosDirectory, false});
    builder.Add({"./", "", CZipBuilder::kUnixDirectory | 0777, CZipBuilder::kDosDirectory, false});
    builder.File("implicit/file.txt", "x");  // a folder made for a file, named by a later entry
    builder.Add({"implicit/", "", CZipBuilder::kUnixDirectory | 0710, CZipBuilder::kDosDirectory, false});
    builder.Add({"made/", "", CZipBuilder::kUnixDirectory | 0700, CZipBuilder::kDosDirectory, false});
    builder.Add({"made/broken.txt", "data", CZipBuilder::kUnixFile | 0644, 0, true});
    SetArchive(builder);
    const unsigned targetMode = Permissions(m_target);

    Run();

    // The run fails on the last entry; the modes are set all the same.
    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting made/broken.txt"));
    EXPECT_EQ(Permissions(At("existing")), 0751u);
    EXPECT_EQ(Permissions(m_target), targetMode);
    EXPECT_EQ(Permissions(At("implicit")), 0710u);
    EXPECT_EQ(Permissions(At("made")), 0700u);
}

TEST_F(ExtractionEngineTest, AbortRequestedBeforeTheRunIsForgotten) {
    SetArchive(CZipBuilder().File("a.txt", "a"));
    m_engine.RequestAbort();

    Run();

    EXPECT_TRUE(Succeeded());
}

// A request in the very first pump of a run is this run's: it stops the
// run before the payload is read, so a run that would fail there still
// reports the abort.
TEST_F(ExtractionEngineTest, AbortRequestedInTheFirstPumpStopsBeforeReading) {
    m_resources.Set("ARCHIVE", std::string_view("no archive here, just text long enough"));
    m_host.m_onPump = [this](int pump) {
        if (pump == 1) {
            m_engine.RequestAbort();
        }
    };

    Run();

    EXPECT_EQ(FailureMessage(), kAborted);
    EXPECT_FALSE(m_host.ShowedStatus("Reading the archive"));
    EXPECT_EQ(m_host.m_calls.back(), "EndRun failed");
}

TEST_F(ExtractionEngineTest, ALaterRunOnAMalformedArchiveNamesNoStep) {
    m_resources.Set("ARCHIVE", std::string_view("no archive here, just text long enough"));
    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen("reading the archive"));

    NextRun();
    Run();

    EXPECT_EQ(FailureMessage(), ErrorWhen(""));
    EXPECT_TRUE(m_host.m_statuses.empty());
    EXPECT_EQ(m_resources.m_nArchiveLookups, 1);
}

TEST_F(ExtractionEngineTest, AFailedLoadIsTriedAgainByTheNextRun) {
    Run();
    EXPECT_EQ(FailureMessage(), ErrorWhen("reading the archive"));

    SetArchive(CZipBuilder().File("a.txt", "a"));
    NextRun();
    Run();

    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(m_resources.m_nArchiveLookups, 2);
}

TEST_F(ExtractionEngineTest, ProgressStaysInSixteenBitsForLargeArchives) {
    const fs::path archive = m_dir.Path() / "many.zip";
    RunShell("python3 -W ignore -c \"import sys, zipfile\n"
             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
             "    entry = zipfile.ZipInfo('d/')\n"
             "    entry.external_attr = 0x10\n"
             "    for i in range(70000): z.writestr(entry, '')\" " +
             Quote(archive));
    SetArchive(ZipTestSupport::ReadBytes(archive));

    Run();

    ASSERT_TRUE(Succeeded()) << FailureMessage();
    ASSERT_EQ(m_host.m_statuses.size(), 70001u);
    std::uint32_t previous = 0;
    for (std::size_t i = 1; i < m_host.m_statuses.size(); ++i) {
        const auto& status = m_host.m_statuses[i];
        ASSERT_LE(status.m_nCount, CExtractionHost::MaxStatusCount);
        ASSERT_LT(status.m_nIndex, status.m_nCount);
        ASSERT_GE(status.m_nIndex, previous);
        previous = status.m_nIndex;
    }
    EXPECT_EQ(m_host.m_statuses.back().m_nCount, 35000u);
    EXPECT_EQ(m_host.m_statuses.back().m_nIndex, 34999u);
}

}  // namespace
