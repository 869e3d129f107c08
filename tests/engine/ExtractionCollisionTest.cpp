// Entries whose names reach one file on the target: a file system that
// folds names (ignores case, drops a trailing dot) takes "Readme.TXT" for
// "readme.txt". What one run made is never replaced by a later entry of the
// same run; files from before the run and duplicates in the archive keep
// the overwrite question.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "EngineTestFixture.h"

using namespace EngineTest;

namespace {

constexpr int kYes = CExtractionHost::AnswerYes;

// What a file system that ignores case stores and finds (ASCII is enough
// for the names below).
std::string FoldCase(const std::string& relative) { return Lower(relative); }

// What a file system that drops a trailing dot or space of a name does.
std::string DropTrailingDots(const std::string& relative) {
    std::string folded;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        std::string segment = relative.substr(start, end - start);
        while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ') && segment != "." &&
               segment != "..") {
            segment.pop_back();
        }
        folded += (start == 0 ? "" : "/") + segment;
        start = end + 1;
    }
    return folded;
}

struct CEntry {
    char m_cKind;  // 'f' file, 'd' directory, 'l' link
    std::string m_strName;
    std::string m_strData;  // a file's content or a link's target
};

// The tree below a folder: "name" -> content for a file, "/" for a folder,
// "-> target" for a link.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(item.path(), root).string();
        if (item.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            tree[name] = "/";
        } else {
            tree[name] = ReadFile(item.path());
        }
    }
    return tree;
}

struct CCollisionCase {
    const char* m_pszName;
    std::string (*m_fold)(const std::string&);
    std::vector<CEntry> m_entries;
    std::map<std::string, std::string> m_before;  // files there before the run (names as stored)
    bool m_bOverwriteAll;
    std::vector<int> m_answers;
    // The insert of message 206 ("{target}" for the target, lower-cased);
    // empty when the run succeeds.
    std::string m_strFailure;
    std::map<std::string, std::string> m_tree;  // the target afterwards
    std::size_t m_nQuestions;
};

const CCollisionCase kCases[] = {
    {"CaseTwinsStopTheRun", FoldCase,
     {{'f', "readme.txt", "one"}, {'f', "Readme.TXT", "two"}, {'f', "after.txt", "three"}}, {}, false, {},
     "extracting readme.txt: 'readme.txt' and 'Readme.TXT' are the same file on this target",
     {{"readme.txt", "one"}}, 0},
    {"CaseTwinsStopTheRunThatOverwritesAll", FoldCase,
     {{'f', "readme.txt", "one"}, {'f', "Readme.TXT", "two"}}, {}, true, {},
     "extracting readme.txt: 'readme.txt' and 'Readme.TXT' are the same file on this target",
     {{"readme.txt", "one"}}, 0},
    {"CaseTwinsInAFolderFromBefore", FoldCase,
     {{'f', "Docs/a.txt", "one"}, {'f', "docs/A.txt", "two"}}, {{"docs/keep", "old"}}, true, {},
     "extracting docs/a.txt: 'Docs/a.txt' and 'docs/A.txt' are the same file on this target",
     {{"docs", "/"}, {"docs/keep", "old"}, {"docs/a.txt", "one"}}, 0},
    {"TrailingDotTwinsStopTheRun", DropTrailingDots,
     {{'f', "x", "one"}, {'f', "x.", "two"}}, {}, false, {},
     "extracting x.: 'x' and 'x.' are the same file on this target", {{"x", "one"}}, 0},
    {"AFileInTheWayOfAFolder", FoldCase,
     {{'f', "x", "one"}, {'f', "X/y", "two"}}, {}, false, {},
     "extracting x/y: 'x' and 'X' are the same file on this target", {{"x", "one"}}, 0},
    {"AFileInTheWayOfADirectoryEntry", FoldCase,
     {{'f', "x", "one"}, {'d', "X/", ""}}, {}, false, {},
     "creating directory {target}/x: 'x' and 'X' are the same file on this target", {{"x", "one"}}, 0},
    {"AFolderInTheWayOfAFile", FoldCase,
     {{'d', "docs/", ""}, {'f', "Docs", "one"}}, {}, true, {},
     "extracting docs: 'docs' and 'Docs' are the same folder on this target", {{"docs", "/"}}, 0},
    {"ALinkInTheWayOfAFile", FoldCase,
     {{'l', "l", "t"}, {'f', "L", "one"}}, {}, false, {},
     "extracting l: 'l' and 'L' are the same file on this target", {{"l", "-> t"}}, 0},
    // Nothing in a folder is replaced when two spellings of it meet.
    {"FoldersOfTwoSpellingsHoldBothFiles", FoldCase,
     {{'f', "docs/a", "one"}, {'d', "DOCS/", ""}, {'f', "Docs/b", "two"}}, {}, false, {}, "",
     {{"docs", "/"}, {"docs/a", "one"}, {"docs/b", "two"}}, 0},
    {"DuplicateEntriesAreAskedAbout", FoldCase,
     {{'f', "a", "one"}, {'f', "a", "two"}}, {}, false, {kYes}, "", {{"a", "two"}}, 1},
    {"DuplicateEntriesAreReplacedUnderOverwriteAll", FoldCase,
     {{'f', "a", "one"}, {'f', "./a", "two"}}, {}, true, {}, "", {{"a", "two"}}, 0},
    {"FilesFromBeforeAreAskedAbout", FoldCase,
     {{'f', "README.TXT", "new"}, {'f', "other", "x"}}, {{"readme.txt", "old"}}, false, {kYes}, "",
     {{"readme.txt", "new"}, {"other", "x"}}, 1},
    {"AFileReplacedOnceIsNotReplacedByItsTwin", FoldCase,
     {{'f', "README.TXT", "new"}, {'f', "readme.txt", "newer"}}, {{"readme.txt", "old"}}, true, {},
     "extracting readme.txt: 'README.TXT' and 'readme.txt' are the same file on this target",
     {{"readme.txt", "new"}}, 0},
};

class ExtractionCollisionTest : public CEngineTest, public testing::WithParamInterface<CCollisionCase> {};

TEST_P(ExtractionCollisionTest, NoEntryIsLostSilently) {
    const CCollisionCase& row = GetParam();
    CZipBuilder builder;
    for (const CEntry& entry : row.m_entries) {
        if (entry.m_cKind == 'd') {
            builder.Directory(entry.m_strName);
        } else if (entry.m_cKind == 'l') {
            builder.Link(entry.m_strName, entry.m_strData);
        } else {
            builder.File(entry.m_strName, entry.m_strData);
        }
    }
    SetArchive(builder);
    for (const auto& [name, content] : row.m_before) {
        WriteFile(At(name), content);
    }
    m_faults.emplace();
    m_faults->FoldNames(row.m_fold);
    m_host.m_overwriteAnswers.assign(row.m_answers.begin(), row.m_answers.end());

    Run(row.m_bOverwriteAll);

    if (row.m_strFailure.empty()) {
        EXPECT_TRUE(Succeeded()) << (m_host.m_errors.empty() ? "" : m_host.m_errors.front());
    } else {
        std::string insert = row.m_strFailure;
        if (const std::size_t at = insert.find("{target}"); at != std::string::npos) {
            insert.replace(at, 8, LowerTarget());
        }
        EXPECT_EQ(FailureMessage(), ErrorWhen(insert));
    }
    EXPECT_EQ(m_host.m_overwriteQuestions.size(), row.m_nQuestions);
    EXPECT_TRUE(m_host.m_retryQuestions.empty());
    EXPECT_EQ(Tree(m_target), row.m_tree);
    // Nothing beside the target directory.
    EXPECT_EQ(Tree(m_outside).size(), row.m_tree.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractionCollisionTest, testing::ValuesIn(kCases), RowName<CCollisionCase>);

// The same rule on a real file system that ignores case (tmpfs with
// casefold, Linux 6.13 and later), where the test may mount one: as root
// in a mount namespace of its own.
TEST_F(CEngineTest, CaseTwinsOnAFileSystemThatIgnoresCase) {
    if (!MountPrivateTmpfs(m_target, "casefold=utf8")) {
        GTEST_SKIP() << "no file system that ignores case can be mounted here";
    }
    const fs::path folder = At("folded");
    fs::create_directory(folder);
    // Case is ignored in an empty folder that is marked so (chattr +F).
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_CASEFOLD_FL;
        static_cast<void>(::ioctl(descriptor, FS_IOC_SETFLAGS, &flags));
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!fs::exists(At("FOLDED"))) {
        ::umount2(m_target.c_str(), MNT_DETACH);
        GTEST_SKIP() << "the mounted file system does not ignore case";
    }
    SetArchive(CZipBuilder().File("folded/readme.txt", "one").File("folded/Readme.TXT", "two"));

    Run(true);

    EXPECT_EQ(FailureMessage(), ErrorWhen("extracting folded/readme.txt: 'folded/readme.txt' and "
                                          "'folded/Readme.TXT' are the same file on this target"));
    EXPECT_EQ(ReadFile(folder / "readme.txt"), "one");
    ::umount2(m_target.c_str(), MNT_DETACH);
}

}  // namespace
