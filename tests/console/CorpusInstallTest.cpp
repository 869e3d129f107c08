// Archives that no one here wrote: every ZIP-format file that a few Debian
// packages ship (Python wheels, Java archives) is packed with sfxpack,
// installed through the terminal wizard with piped answers, and the tree
// compared with what unzip makes of the same file, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// Installed by scripts/install-deps.sh; they ship ZIP files of several
// writers: Python's wheel tools, the Maven archiver, Java's own jar tool
// (folders marked only by their trailing "/"). libguice-java also brings
// the jars of Guava and of the small API packages it needs.
const char* const kCorpusPackages[] = {"python3-pip-whl",    "python3-setuptools-whl", "libcommons-lang3-java",
                                       "libcommons-io-java", "libjsr305-java",         "libslf4j-java",
                                       "libguice-java",      "libguava-java",          "libaopalliance-java",
                                       "libatinject-jsr330-api-java"};

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The output of a shell command, lines apart.
std::vector<std::string> CommandLines(const std::string& command) {
    std::vector<std::string> lines;
    const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        return lines;
    }
    std::string line;
    for (int c = std::fgetc(pipe.get()); c != EOF; c = std::fgetc(pipe.get())) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    return lines;
}

bool IsZipFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    const std::string head = ReadFile(path).substr(0, 4);
    return head == std::string("PK\x03\x04", 4) || head == std::string("PK\x05\x06", 4);
}

// Every ZIP-format file of the packages, each file once however many names
// lead to it.
std::vector<fs::path> CorpusFiles() {
    std::set<fs::path> files;
    for (const char* package : kCorpusPackages) {
        const std::vector<std::string> listed = CommandLines(std::string("dpkg -L ") + package + " 2>/dev/null");
        EXPECT_FALSE(listed.empty()) << package << " is not installed (scripts/install-deps.sh installs it)";
        for (const std::string& name : listed) {
            if (IsZipFile(name)) {
                files.insert(fs::canonical(name));
            }
        }
    }
    return {files.begin(), files.end()};
}

// Every path under root with what it is: a folder, a link with its target,
// or a file with its permission bits and bytes.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = fs::relative(path, root).generic_string();
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            tree[name] = "<unreadable>";
        } else if (S_ISDIR(status.st_mode)) {
            tree[name] = "<folder>";
        } else if (S_ISLNK(status.st_mode)) {
            tree[name] = "<link to " + fs::read_symlink(path).string() + ">";
        } else {
            char mode[16];
            std::snprintf(mode, sizeof mode, "<%04o> ", static_cast<unsigned>(status.st_mode & 07777));
            tree[name] = mode + ReadFile(path);
        }
    }
    return tree;
}

class CorpusInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "sfx-corpus-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_root = strTemplate;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Packs the file, installs it into its own folder through the terminal
    // wizard and returns the installed tree; the wizard's output on failure.
    std::map<std::string, std::string> Install(const fs::path& file, std::string& strFailure) {
        const fs::path setup = m_root / "setup";
        const fs::path target = m_root / "installed";
        std::string strOutput;
        const int nPackStatus = RunToEnd({SFX_PACK_PATH, "--stub", SFX_WIZARD_PATH, "--target-dir", target.string(),
                                          "--target-dir-forced", "-o", setup.string(), file.string()},
                                         strOutput);
        if (nPackStatus != 0) {
            strFailure = "sfxpack: " + strOutput;
            return {};
        }
        // Forced target: Overwrite (no), Next, create the folder (Yes), and
        // Finish once extracted.
        CChildProcess child({setup.string()}, ConsoleEnvironment((m_root / "bin").string()));
        child.WriteInputAndClose("\n\n\n\n\n");
        if (child.Wait() != 0) {
            strFailure = child.GetOutput();
        }
        return TreeOf(target);
    }

    std::map<std::string, std::string> Unzip(const fs::path& file) {
        const fs::path target = m_root / "unzipped";
        const std::string command = "umask 022 && LC_ALL=C.UTF-8 unzip -qq -o " + Quote(file.string()) + " -d " +
                                    Quote(target.string()) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return TreeOf(target);
    }

    fs::path m_root;
};

TEST_F(CorpusInstallTest, EveryShippedZipFileInstallsAsUnzipExtractsIt) {
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_FALSE(files.empty());
    std::size_t nSame = 0;
    for (const fs::path& file : files) {
        std::string strFailure;
        const auto installed = Install(file, strFailure);
        const auto unzipped = Unzip(file);
        EXPECT_EQ(strFailure, "") << file;
        EXPECT_FALSE(unzipped.empty()) << file;
        if (installed == unzipped && strFailure.empty()) {
            ++nSame;
        } else {
            ADD_FAILURE() << file << " installs differently from unzip";
        }
        fs::remove_all(m_root / "installed");
        fs::remove_all(m_root / "unzipped");
    }
    std::cout << "corpus: " << nSame << " of " << files.size()
              << " ZIP files of the corpus packages installed exactly as unzip extracts them\n";
    RecordProperty("identical", static_cast<int>(nSame));
    RecordProperty("files", static_cast<int>(files.size()));
}

}  // namespace
