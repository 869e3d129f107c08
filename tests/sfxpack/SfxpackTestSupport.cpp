/*
 * Helpers shared by the sfxpack tests. They run a program as a child process and capture its exit
 * status and output, either through temporary files or on a pseudo-terminal, and they provide
 * scratch folders and whole-file reads and writes. CPackedArchive reads a packed output once and
 * answers block and project queries from those bytes. ListZip turns a ZIP into comparable entries.
 * MakeSourceTree builds on disk the tree that ExpectedSourceEntries describes, so one list serves
 * both to build input and to check output.
 */
#include "SfxpackTestSupport.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include "MemoryFile.h"
#include "ProjectReader.h"

extern char** environ;

namespace sfxpack_test {

namespace {

// The argument vector of exec and posix_spawn: the program, its arguments
// and a null pointer, pointing into strings that it owns.
class CArgumentVector {
public:
    // Copies the program and the arguments into m_texts first and only then takes pointers, so no
    // later growth of m_texts can move the strings under them; the program also becomes argv[0].
    CArgumentVector(const std::string& program, const std::vector<std::string>& arguments) : m_texts{program} {
        m_texts.insert(m_texts.end(), arguments.begin(), arguments.end());
        for (std::string& text : m_texts) {
            m_pointers.push_back(text.data());
        }
        m_pointers.push_back(nullptr);
    }
    // Copying is deleted because a copy's pointers would still point into the source's strings;
    // declaring it also suppresses the implicit move.
    CArgumentVector(const CArgumentVector&) = delete;
    CArgumentVector& operator=(const CArgumentVector&) = delete;

    char** Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

struct CCloseFile {
    // Deleter for unique_ptr; a tmpfile file is removed once it is closed.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, CCloseFile>;

std::string ReadAll(std::FILE* file) {
    // Rewinds first: the child wrote through a descriptor that shares this file's offset, which
    // afterwards sits at the end. Then it reads 4 KiB chunks until fread returns 0.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) != 0;) {
        text.append(buffer, n);
    }
    return text;
}

}  // namespace

std::optional<CRunResult> RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments) {
    // Built before forkpty, so the child only has to call execv or _exit.
    CArgumentVector argv(program, arguments);
    int terminal = -1;
    // forkpty makes the new terminal the child's standard input, output and error, so everything
    // the program prints, stderr included, arrives in m_strStdout.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        execv(program.c_str(), argv.Get());
        // Status 127 on a failed exec; _exit skips flushing the stdio buffers copied from the
        // parent.
        _exit(127);
    }
    CRunResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;  // EIO once the program has gone and the terminal is closed
        }
        result.m_strStdout.append(buffer, static_cast<std::size_t>(count));
    }
    close(terminal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal maps to 128 plus the signal number, for example 137 for SIGKILL (9).
    result.m_nExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The terminal turns LF into CR LF on output; give back the program's own.
    for (std::size_t at = 0; (at = result.m_strStdout.find("\r\n", at)) != std::string::npos;) {
        // Erasing the CR leaves `at` on the LF, where the next search resumes; "a\r\nb" becomes
        // "a\nb".
        result.m_strStdout.erase(at, 1);
    }
    return result;
}

CRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& standardInput) {
    // Unnamed temporary files hold the child's stdin, stdout and stderr, so no pipe can fill up
    // and stall the child while the parent waits.
    const FilePointer input(std::tmpfile());
    const FilePointer output(std::tmpfile());
    const FilePointer errors(std::tmpfile());
    if (!input || !output || !errors) {
        throw std::runtime_error("cannot create capture files");
    }
    // The input is written, flushed to the descriptor and rewound, so through the shared offset
    // the child reads it from the start.
    std::fwrite(standardInput.data(), 1, standardInput.size(), input.get());
    std::fflush(input.get());
    std::rewind(input.get());

    CArgumentVector argv(program, arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 actions run in the child only; the parent's descriptors stay as they are.
    posix_spawn_file_actions_adddup2(&actions, fileno(input.get()), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(output.get()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(errors.get()), STDERR_FILENO);
    pid_t pid = 0;
    // The child inherits this process's environment through environ.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.Get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports failure by its return value.
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    // A program that hangs (on a FIFO, say) is killed, so that the fault
    // shows as a failed case instead of a suite that never ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        // Polling with WNOHANG every 5 ms lets the deadline be checked while waiting; EINTR simply
        // leads to another poll.
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Once the deadline has passed, SIGKILL is sent on each poll until the child is
            // reaped, which then reports status 137.
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CRunResult result;
    result.m_nExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The output is read only after the child has ended, so the capture is complete.
    result.m_strStdout = ReadAll(output.get());
    result.m_strStderr = ReadAll(errors.get());
    return result;
}

CScratchFolder::CScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "sfxpack-test-XXXXXX").string();
    // mkdtemp replaces XXXXXX in the string itself and creates the folder with access for its
    // owner only.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
    std::error_code ignored;
    // The error_code overload does not throw, which a destructor needs; a folder that cannot be
    // removed is left behind.
    fs::remove_all(m_path, ignored);
}

void WriteFile(const fs::path& path, std::string_view content) {
    // Creates or truncates the file, but not its parent folders.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check after the write covers both a failed open and a failed write: writing to a failed
    // stream does nothing and leaves it failed.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // istreambuf_iterator reads raw characters without skipping whitespace; an empty file gives
    // empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string AsText(std::span<const std::uint8_t> bytes) {
    // The length comes from the span, so embedded NULs are kept: one NUL byte gives a string of
    // one character.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::string> ListFolder(const fs::path& folder) {
    std::vector<std::string> names;
    // Names only, not recursive; they are sorted because directory order is unspecified.
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// m_container is initialized from m_bytes, which relies on m_bytes being declared first, since
// members initialize in declaration order.
CPackedArchive::CPackedArchive(const fs::path& path) : m_bytes(ReadFile(path)), m_container(m_bytes) {}

std::map<std::string, std::string> CPackedArchive::ProjectValues() const {
    // The stub's reader answers by key, so ask for every key the text names.
    CMemoryFile file;
    file.Attach(Block("PROJECT"));
    CProjectReader reader(file);
    std::map<std::string, std::string> values;
    const std::string text = AsText(Block("PROJECT"));
    // Walks the PROJECT text line by line. The last line needs no newline: a failed find gives
    // npos, which min turns into the end of the text. Example: "WndTitle = Demo" gives the key
    // "WndTitle", whose value then comes from the reader, not from this parsing.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::size_t equals = text.find('=', start);
        // The '=' found may lie on a later line; it counts only if it comes before this line's
        // end, so lines without '=' are skipped.
        if (equals < end) {
            std::string key = text.substr(start, equals - start);
            // Trailing spaces are cut and leading ones kept; a key made only of spaces becomes
            // empty.
            key.erase(key.find_last_not_of(' ') + 1);
            std::string value;
            // Only keys that the reader resolves are kept; a repeated key just stores the same
            // answer again.
            if (reader.GetString(key.c_str(), value)) {
                values[key] = value;
            }
        }
        start = end + 1;
    }
    return values;
}

void PrintTo(const CListedEntry& entry, std::ostream* stream) {
    *stream << "{" << entry.m_strName << (entry.m_bDirectory ? " folder" : "") << (entry.m_bSymlink ? " link" : "")
            << " mode " << std::oct << entry.m_nMode << std::dec << " time " << entry.m_nTime << " "
            << entry.m_strData.size() << " bytes}";
}

std::vector<CListedEntry> ListZip(std::span<const std::uint8_t> zip) {
    CZipReader reader;
    reader.Open(zip);
    std::vector<CListedEntry> entries;
    // Entries come in the ZIP's own order: a link carries its target as data, a file its contents
    // gathered across Extract's chunks, and a folder nothing.
    for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
        CZipEntryInfo info;
        reader.GetEntryInfo(i, info);
        CListedEntry entry{info.m_strName, info.m_bDirectory, info.m_bSymlink, info.m_nMode, info.m_nLastWriteTime,
                           ""};
        if (info.m_bSymlink) {
            entry.m_strData = reader.ReadSymlinkTarget(i);
        } else if (!info.m_bDirectory) {
            reader.Extract(i, [&](std::span<const std::uint8_t> chunk) { entry.m_strData += AsText(chunk); });
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {
std::string DeepContent() {
    std::string content;
    // 3,000 bytes of (i * 7) % 251, with values from 0 to 250; for example, i = 36 gives 252 % 251
    // = 1.
    for (int i = 0; i < 3000; ++i) {
        content += static_cast<char>((i * 7) % 251);
    }
    return content;
}
}  // namespace

// Folder names end in "/" and every parent precedes its children, which MakeSourceTree needs
// because WriteFile creates no folders. The times rise by 2 from 1700000001. The literal in the
// non-ASCII name is split so that its hex escape ends before the e that follows, which would
// otherwise be read as part of it.
std::vector<CListedEntry> ExpectedSourceEntries() {
    // Odd seconds: only the extended timestamp keeps them, the DOS time cannot.
    return {
        {"a.txt", false, false, 0644, 1700000001, "alpha\n"},
        {"bin/", true, false, 0755, 1700000003, ""},
        {"bin/run.sh", false, false, 0755, 1700000005, "#!/bin/sh\necho run\n"},
        {"docs/", true, false, 0750, 1700000007, ""},
        {"docs/empty/", true, false, 0700, 1700000009, ""},
        {"docs/gr\xC3\xBC\xC3\x9F" "e-\xC3\xB1.txt", false, false, 0600, 1700000011, "non-ascii\n"},
        {"docs/link-to-a", false, true, 0777, 1700000013, "../a.txt"},
        {"docs/sub/", true, false, 0755, 1700000015, ""},
        {"docs/sub/deep.bin", false, false, 0644, 1700000017, DeepContent()},
        {"empty.txt", false, false, 0644, 1700000019, ""},
    };
}

void MakeSourceTree(const fs::path& root) {
    const std::vector<CListedEntry> entries = ExpectedSourceEntries();
    fs::create_directories(root);
    for (const CListedEntry& entry : entries) {
        const fs::path path = root / entry.m_strName;
        if (entry.m_bDirectory) {
            fs::create_directories(path);
        } else if (entry.m_bSymlink) {
            // The target is written as given, so ../a.txt resolves relative to docs.
            fs::create_symlink(entry.m_strData, path);
        } else {
            WriteFile(path, entry.m_strData);
        }
        if (!entry.m_bSymlink) {
            // Symlinks are skipped because fs::permissions follows them to their target. Every
            // folder mode here (0755, 0750, 0700) keeps owner write and search, so files can still
            // be created inside a folder after its mode is set.
            fs::permissions(path, static_cast<fs::perms>(entry.m_nMode));
        }
    }
    // Last in, first out: a folder's time is set after its contents changed it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        // Access and modification times are both set to the entry's time, in whole seconds.
        const timespec times[2] = {{it->m_nTime, 0}, {it->m_nTime, 0}};
        const std::string path = (root / it->m_strName).string();
        // AT_SYMLINK_NOFOLLOW stamps the link itself rather than a.txt.
        if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            throw std::runtime_error("cannot set the time of " + path);
        }
    }
}

}  // namespace sfxpack_test
