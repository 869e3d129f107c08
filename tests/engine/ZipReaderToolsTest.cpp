// Archives written by the common ZIP tools, read through CZipReader and
// compared entry by entry with what Info-ZIP unzip extracts from them.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "ZipReader.h"
#include "ZipTestSupport.h"

using namespace ZipTestSupport;

namespace {

// One tool under test: its name for the listings, a command template, and whether unzip's output
// must contain the symbolic link.
struct CToolCase {
    const char* m_szName;
    // Shell command that writes archive %OUT% from the tree in %SRC%.
    const char* m_szCommand;
    // False for a tool that cannot store the tree's symbolic link.
    bool m_bStoresLinks = true;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CToolCase& value, std::ostream* out) { *out << value.m_szName; }

// Replaces every occurrence of each placeholder. The paths are quoted for the shell. %PYTHONTOOL%
// is left unquoted because it is already the interpreter followed by a quoted script path.
std::string Expand(std::string command, const fs::path& source, const fs::path& archive) {
    for (const auto& [key, value] : {std::pair{std::string("%SRC%"), Quote(source)},
                                     std::pair{std::string("%OUT%"), Quote(archive)},
                                     std::pair{std::string("%PYTHONTOOL%"), PythonTool()},
                                     std::pair{std::string("%LIBZIP%"), Quote(SFX_LIBZIP_MAKER)}}) {
        for (auto pos = command.find(key); pos != std::string::npos; pos = command.find(key)) {
            command.replace(pos, key.size(), value);
        }
    }
    return command;
}

void SetTime(const fs::path& path, std::int64_t seconds) {
    // The access and modification times are both set to `seconds`. AT_SYMLINK_NOFOLLOW sets the
    // times of a link itself rather than of its target.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms mode, std::int64_t time) {
    // The temporary stream is flushed and closed at the end of this statement. The contents are
    // written before the mode, so a read-only file can still be written, and the time is set last,
    // so the write does not overwrite it.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
    SetTime(path, time);
}

// Compressible and incompressible stretches, several read buffers long.
std::string MixedContent() {
    // 40 blocks, each of 4000 bytes from the top byte of a linear congruential generator followed
    // by 4000 copies of one letter: 320000 bytes in all.
    std::string text;
    std::uint32_t state = 12345;
    for (int block = 0; block < 40; ++block) {
        for (int i = 0; i < 4000; ++i) {
            state = state * 1103515245u + 12345u;
            text += static_cast<char>(state >> 24);
        }
        text += std::string(4000, static_cast<char>('a' + block % 26));
    }
    return text;
}

// Gives each file its own modification time so that a misread time shows up. The directory times
// are set only after their contents exist, since creating entries inside a directory changes its
// time.
void MakeSourceTree(const fs::path& root) {
    using P = fs::perms;
    const P file = P::owner_read | P::owner_write | P::group_read | P::others_read;
    const P exec = file | P::owner_exec | P::group_exec | P::others_exec;
    fs::create_directories(root / "sub" / "nested");
    WriteFile(root / "hello.txt", "hello\n", file, 1582979697);  // 2020-02-29, odd seconds
    WriteFile(root / "empty.txt", "", file, 1600000000);
    WriteFile(root / "mixed.bin", MixedContent(), file, 1234567890);
    WriteFile(root / "run.sh", "#!/bin/sh\necho hi\n", exec, 1500000000);
    WriteFile(root / "readonly.txt", "do not change\n", P::owner_read | P::group_read | P::others_read, 1510000000);
    WriteFile(root / "sub" / "nested" / "deep.txt", "deep\n", file, 1520000000);
    WriteFile(root / "grüße €.txt", "non-ascii name\n", file, 1530000000);
    // A relative target, so the link still resolves from wherever unzip recreates it.
    fs::create_symlink("sub/nested/deep.txt", root / "link");
    SetTime(root / "link", 1540000000);
    SetTime(root / "sub" / "nested", 1550000000);
    SetTime(root / "sub", 1560000000);
}

std::string ReadLink(const fs::path& path) { return fs::read_symlink(path).string(); }

// Every entry must match the file that unzip made for it, and every file
// that unzip made must be an entry.
void ExpectSameAsUnzip(const fs::path& archive, const fs::path& reference, bool bExpectLink) {
    // The umask fixes the modes that unzip gives, and the UTF-8 locale lets it write the non-ASCII
    // name; -o overwrites without asking.
    RunShell("umask 022 && LC_ALL=C.UTF-8 unzip -q -o " + Quote(archive) + " -d " + Quote(reference));
    const auto bytes = ReadBytes(archive);
    CZipReader reader;
    reader.Open(bytes);
    ASSERT_GT(reader.GetCount(), 0u);

    std::set<std::string> names;
    for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
        CZipEntryInfo info;
        ASSERT_TRUE(reader.GetEntryInfo(i, info));
        std::string name = info.m_strName;
        // Removes trailing slashes so that directory entries match the paths unzip made and the
        // names found by the scan below.
        while (!name.empty() && name.back() == '/') {
            name.pop_back();
        }
        SCOPED_TRACE(name);
        names.insert(name);
        const fs::path path = reference / name;
        struct stat st {};
        // lstat, so a link is checked as a link and not as its target.
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << "unzip made no " << path;
        EXPECT_EQ(info.m_bDirectory, S_ISDIR(st.st_mode));
        EXPECT_EQ(info.m_bSymlink, S_ISLNK(st.st_mode));
        if (S_ISLNK(st.st_mode)) {
            EXPECT_EQ(reader.ReadSymlinkTarget(i), ReadLink(path));
            // A link has no mode, time or content to compare beyond its target.
            continue;
        }
        // Only the permission bits are compared; the file type is checked above.
        EXPECT_EQ(info.m_nMode, st.st_mode & 0777u);
        EXPECT_EQ(info.m_nLastWriteTime, st.st_mtime);
        if (!info.m_bDirectory) {
            EXPECT_EQ(ExtractBytes(reader, i), ReadBytes(path));
            EXPECT_EQ(info.m_nUncompressedSize, static_cast<std::uint64_t>(st.st_size));
        }
    }
    // The reverse check covers only files and links; directories are skipped.
    for (const auto& item : fs::recursive_directory_iterator(reference)) {
        if (!item.is_directory() || item.is_symlink()) {
            // The path relative to the reference, such as "sub/nested/deep.txt", in the same form
            // as the stripped entry names.
            EXPECT_TRUE(names.count(item.path().lexically_relative(reference).string()) == 1) << item.path();
        }
    }
    if (bExpectLink) {
        EXPECT_TRUE(names.count("link") == 1 && fs::is_symlink(reference / "link")) << "symbolic link lost";
    }
    EXPECT_EQ(names.count("grüße €.txt"), 1u) << "non-ASCII name misread";
}

// The source tree is built once for all tools and deleted in TearDownTestSuite; Source() is valid
// only between the two.
class ZipReaderToolArchiveTest : public testing::TestWithParam<CToolCase> {
protected:
    static void SetUpTestSuite() {
        s_pSourceDir = new CTempDir();
        MakeSourceTree(s_pSourceDir->Path() / "src");
    }
    static void TearDownTestSuite() {
        delete s_pSourceDir;
        s_pSourceDir = nullptr;
    }
    static fs::path Source() { return s_pSourceDir->Path() / "src"; }

    static CTempDir* s_pSourceDir;
};

CTempDir* ZipReaderToolArchiveTest::s_pSourceDir = nullptr;

// Each tool writes into its own fresh directory, and unzip extracts into a subfolder of it.
TEST_P(ZipReaderToolArchiveTest, ReadsLikeUnzipFileByFile) {
    const CToolCase& tool = GetParam();
    CTempDir work;
    const fs::path archive = work.Path() / "archive.zip";
    RunShell(Expand(tool.m_szCommand, Source(), archive));
    ExpectSameAsUnzip(archive, work.Path() / "unzipped", tool.m_bStoresLinks);
}

// Cases that omit the third field expect the link to be stored.
const CToolCase kTools[] = {
    // Non-ASCII names stored in UTF-8 without the UTF-8 flag.
    {"InfoZip", "cd %SRC% && zip -q -r -y %OUT% ."},
    // Written to a pipe: data descriptors, ZIP64 local records. Info-ZIP
    // refuses to store a link (method 0) into a pipe, so the link stays out.
    {"InfoZipStreamed", "cd %SRC% && zip -q -r - . -x link | cat > %OUT%", false},
    {"PythonStored", "%PYTHONTOOL% zipfile %SRC% $(dirname %OUT%) && "
                     "mv $(dirname %OUT%)/stored.zip %OUT%"},
    {"PythonDeflated", "%PYTHONTOOL% zipfile %SRC% $(dirname %OUT%) && "
                       "mv $(dirname %OUT%)/deflated.zip %OUT%"},
    {"PythonZip64", "%PYTHONTOOL% zipfile %SRC% $(dirname %OUT%) && "
                    "mv $(dirname %OUT%)/zip64.zip %OUT%"},
    {"Libzip", "%LIBZIP% %SRC% %OUT%"},
    {"SevenZip", "cd %SRC% && 7z a -tzip -snl %OUT% . > /dev/null"},
};

// The cases are named after their tools in the test listings.
INSTANTIATE_TEST_SUITE_P(Tools, ZipReaderToolArchiveTest, testing::ValuesIn(kTools),
                         [](const auto& param) { return std::string(param.param.m_szName); });

}  // namespace
