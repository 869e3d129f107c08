#pragma once

// Runs sfxpack and reads back what it wrote with the stub's own readers.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "ResourceContainer.h"
#include "ZipReader.h"

namespace sfxpack_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct CRunResult {
    int m_nExitStatus = -1;
    std::string m_strStdout;
    std::string m_strStderr;
};

// Runs a program with the arguments (and the text on its standard input) and
// waits for it.
CRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& standardInput = "");

// Runs a program on a pseudo-terminal of its own (standard input, output and
// error), with nothing to read; all it shows is in m_strStdout. Nothing when
// the system has no pseudo-terminal to give.
std::optional<CRunResult> RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments);

inline CRunResult RunSfxpack(const std::vector<std::string>& arguments, const std::string& standardInput = "") {
    return RunProgram(SFXPACK_PROGRAM, arguments, standardInput);
}

// A fresh folder, removed with everything in it at the end of the test.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    [[nodiscard]] const fs::path& Path() const { return m_path; }
    [[nodiscard]] std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

void WriteFile(const fs::path& path, std::string_view content);
Bytes ReadFile(const fs::path& path);
std::string AsText(std::span<const std::uint8_t> bytes);
// The names in a folder, sorted.
std::vector<std::string> ListFolder(const fs::path& folder);

// A packed archive read into memory, with its container.
class CPackedArchive {
public:
    explicit CPackedArchive(const fs::path& path);

    [[nodiscard]] const CResourceContainer& Container() const { return m_container; }
    [[nodiscard]] std::span<const std::uint8_t> Block(const char* name) const { return m_container.Find(name); }
    [[nodiscard]] const Bytes& FileBytes() const { return m_bytes; }
    // Every key of PROJECT with its value, as the stub's project reader sees them.
    [[nodiscard]] std::map<std::string, std::string> ProjectValues() const;

private:
    Bytes m_bytes;
    CResourceContainer m_container;
};

// One entry of a ZIP archive, as the stub's ZIP reader reports it.
struct CListedEntry {
    std::string m_strName;
    bool m_bDirectory = false;
    bool m_bSymlink = false;
    std::uint32_t m_nMode = 0;
    std::int64_t m_nTime = 0;
    std::string m_strData;  // file content or link target

    bool operator==(const CListedEntry&) const = default;
};

// Shows an entry readably in a failure message.
void PrintTo(const CListedEntry& entry, std::ostream* stream);

std::vector<CListedEntry> ListZip(std::span<const std::uint8_t> zip);

// A source folder with files, sub-folders, an empty folder, a symbolic link,
// a non-ASCII name and an executable file, every time fixed; and what its
// archive must list, in the packer's order.
void MakeSourceTree(const fs::path& root);
std::vector<CListedEntry> ExpectedSourceEntries();

// A stub to pack with: any bytes serve, the stub is only the prefix.
inline constexpr std::string_view kStubBytes = "#!/bin/sh\necho 'stub program'\nexit 0\n";

}  // namespace sfxpack_test
