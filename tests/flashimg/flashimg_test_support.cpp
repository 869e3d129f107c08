/*
 * Test helpers for running flashimg. CScratchDir makes a unique temporary directory and deletes it
 * with all its content on destruction; write, read, exists and snapshot take paths relative to it.
 * run_program builds a shell command that changes into that directory and runs the program with an
 * optional prefix. It sends the output to files there, then reads those files back and deletes
 * them. The remaining functions encode and decode the image's big-endian 32-bit numbers, pull the
 * names out of an image's filename header, and build the response header expected for a file.
 */
#include "flashimg_test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#ifdef _WIN32
#include <random>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

CScratchDir::CScratchDir()
{
#ifdef _WIN32
    // No mkdtemp: a random name, created only when it is not there yet.
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just tries another
    // random name; after 100 clashes construction throws.
    for (int nAttempt = 0; nAttempt < 100; ++nAttempt)
    {
        const fs::path candidate = fs::temp_directory_path() / ("flashimg-test-" + std::to_string(random()));
        if (fs::create_directory(candidate))
        {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory");
#else
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the string then
    // holds the real path.
    std::string strTemplate = (fs::temp_directory_path() / "flashimg-test-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch directory");
    m_path = strTemplate;
#endif
}

CScratchDir::~CScratchDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code error;
    fs::remove_all(m_path, error);
}

void CScratchDir::write(const std::string& strName, const std::string& strContent) const
{
    const fs::path file = m_path / strName;
    // Names such as "img/Logo.GIF" need their parent directories before the file can be opened.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << strContent;
}

std::string CScratchDir::read(const std::string& strName) const
{
    // A file that cannot be opened reads as an empty string, since inserting the unopened buffer
    // yields no characters.
    std::ifstream in(m_path / strName, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool CScratchDir::exists(const std::string& strName) const
{
    return fs::exists(m_path / strName);
}

std::map<std::string, std::string> CScratchDir::snapshot() const
{
    std::map<std::string, std::string> entries;
    // Directory links are not descended into, and symlink_status reports a link as a link rather
    // than as its target.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_path))
    {
        // Keys are relative paths such as "img/Logo.GIF", so the map is ordered by path.
        const std::string strName = fs::relative(entry.path(), m_path).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status))
            entries[strName] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        else if (fs::is_regular_file(status))
            entries[strName] = read(strName);
        else if (fs::is_directory(status))
            entries[strName] = "<directory>";
        else
            entries[strName] = "<other>";
    }
    return entries;
}

namespace
{
// The console is text: Windows ends its lines in CR LF.
std::string text_lines(std::string strText)
{
#ifdef _WIN32
    // Only the CR of each CR LF pair is dropped. "\r\r\n" becomes "\r\n": the search resumes at
    // the erased position, where the LF now sits, so it finds no second pair.
    for (std::size_t nPos = strText.find("\r\n"); nPos != std::string::npos; nPos = strText.find("\r\n", nPos))
        strText.erase(nPos, 1);
#endif
    return strText;
}
} // namespace

CProgramResult run_program(const CScratchDir& dir, const std::string& strArguments, const std::string& strPrefix,
                           EErrorStream errors)
{
    const fs::path console = dir.path() / "console.out";
    const fs::path errorFile = dir.path() / "errors.out";
    CProgramResult result;
#ifdef _WIN32
    // cmd.exe runs the command: double quotes, and "cd /d" to change drives.
    const std::string strErrors = errors == EErrorStream::Apart ? "2>\"" + errorFile.string() + "\"" : "2>&1";
    const std::string strCommand = "cd /d \"" + dir.path().string() + "\" && " + strPrefix + " \"" FLASHIMG_PROGRAM
                                   "\" " + strArguments + " >\"" + console.string() + "\" " + strErrors;
    // On Windows the value from system is used directly as the exit status unless the shell could
    // not be started (-1).
    const int nStatus = std::system(strCommand.c_str());
    if (nStatus != -1)
        result.m_nExitStatus = nStatus;
#else
    const std::string strErrors = errors == EErrorStream::Apart ? "2>'" + errorFile.string() + "'" : "2>&1";
    const std::string strCommand = "cd '" + dir.path().string() + "' && " + strPrefix + " '" FLASHIMG_PROGRAM "' " +
                                   strArguments + " >'" + console.string() + "' " + strErrors;
    const int nStatus = std::system(strCommand.c_str());
    // A program ended by a signal fails WIFEXITED, which leaves m_nExitStatus at -1.
    if (nStatus != -1 && WIFEXITED(nStatus))
        result.m_nExitStatus = WEXITSTATUS(nStatus);
#endif
    result.m_strConsole = text_lines(dir.read("console.out"));
    // Removing the capture files keeps them out of later snapshot, exists and read results.
    fs::remove(console);
    if (errors == EErrorStream::Apart)
    {
        result.m_strErrors = text_lines(dir.read("errors.out"));
        fs::remove(errorFile);
    }
    return result;
}

std::string big_endian(std::uint32_t nValue)
{
    // The most significant byte comes first: 0x01020304 gives the bytes 01 02 03 04.
    return {static_cast<char>(nValue >> 24), static_cast<char>(nValue >> 16), static_cast<char>(nValue >> 8),
            static_cast<char>(nValue)};
}

std::uint32_t read_big_endian(const std::string& strBytes, std::size_t nOffset)
{
    std::uint32_t nValue = 0;
    for (std::size_t i = 0; i < 4; ++i)
        nValue = (nValue << 8) | static_cast<unsigned char>(strBytes.at(nOffset + i));
    return nValue;
}

std::vector<std::string> image_names(const std::string& strImage)
{
    // The count sits at offset 8 and the table offset at 12. The filename header runs from offset
    // 16 up to the table, and its first byte is a zero, so names start at 17.
    const std::uint32_t nCount = read_big_endian(strImage, 8);
    const std::uint32_t nTableOffset = read_big_endian(strImage, 12);
    // When the names fill the header exactly, the last one ends at the table.
    const std::string strNames = strImage.substr(17, nTableOffset - 17) + '\0';
    std::vector<std::string> names;
    std::size_t nStart = 0;
    // Only nCount names are taken, so padding zeros after the last name are not read as empty
    // names.
    while (names.size() < nCount)
    {
        const std::size_t nEnd = strNames.find('\0', nStart);
        // A header with fewer terminators than the count yields fewer names.
        if (nEnd == std::string::npos)
            break;
        names.push_back(strNames.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return names;
}

std::string expected_header(const std::string& strContentType, std::uint64_t nSize)
{
    // The header's lines end in CR LF and an empty line closes it. Content-length is the body size
    // alone, not counting the header.
    return "HTTP/1.1 200 OK\r\n"
           "Server: KTZ/1.1.0\r\n"
           "Cache-control: no-cache\r\n"
           "X-Powered-By: HTTP Server By Halvenor Version 1.1.0\r\n"
           "Content-type: " +
           strContentType + "\r\nContent-length: " + std::to_string(nSize) + "\r\n\r\n";
}
