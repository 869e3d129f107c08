#pragma once
// Helpers shared by the flashimg tests: a scratch directory, running the
// program in it, and reading back what it wrote.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class CScratchDir
{
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Writes a file below the directory, creating its parent directories.
    void write(const std::string& strName, const std::string& strContent) const;
    std::string read(const std::string& strName) const;
    bool exists(const std::string& strName) const;
    // Every entry below the directory by its relative path: a regular file
    // by its content, anything else by its kind (links are not followed).
    std::map<std::string, std::string> snapshot() const;

private:
    std::filesystem::path m_path;
};

struct CProgramResult
{
    int m_nExitStatus = -1; // -1 when the program did not exit normally
    std::string m_strConsole; // standard output, and standard error where it is not apart
    std::string m_strErrors;  // standard error, when it was kept apart
};

enum class EErrorStream
{
    WithConsole, // standard error sent where standard output goes ("2>&1")
    Apart,       // standard error to a file of its own
};

// Runs flashimg in dir with the given (already shell-quoted) arguments;
// strPrefix is shell text put in front, e.g. to set limits.
CProgramResult run_program(const CScratchDir& dir, const std::string& strArguments, const std::string& strPrefix = "",
                           EErrorStream errors = EErrorStream::WithConsole);

// The image's numbers are big-endian.
std::string big_endian(std::uint32_t nValue);
std::uint32_t read_big_endian(const std::string& strBytes, std::size_t nOffset);

// The names in an image's filename header, in order.
std::vector<std::string> image_names(const std::string& strImage);

// The response header that flashimg writes for a file of nSize bytes.
std::string expected_header(const std::string& strContentType, std::uint64_t nSize);
