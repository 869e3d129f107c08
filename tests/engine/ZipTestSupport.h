#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZipReader.h"

namespace ZipTestSupport {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed with
// everything in it when the test ends.
class CTempDir {
public:
    CTempDir() {
        std::string pattern = (fs::temp_directory_path() / "sfx-zip-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory");
        }
        m_path = pattern;
    }
    ~CTempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    [[nodiscard]] const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command; its output goes to the test log.
inline void RunShell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> ExtractBytes(const CZipReader& reader, std::uint64_t index) {
    std::vector<std::uint8_t> data;
    const bool found =
        reader.Extract(index, [&](std::span<const std::uint8_t> chunk) { data.insert(data.end(), chunk.begin(), chunk.end()); });
    if (!found) {
        throw std::out_of_range("no entry " + std::to_string(index));
    }
    return data;
}

inline std::string ExtractText(const CZipReader& reader, std::uint64_t index) {
    const auto bytes = ExtractBytes(reader, index);
    return {bytes.begin(), bytes.end()};
}

inline void Put16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    Put16(bytes, offset, static_cast<std::uint16_t>(value));
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void Put64(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value) {
    Put32(bytes, offset, static_cast<std::uint32_t>(value));
    Put32(bytes, offset + 4, static_cast<std::uint32_t>(value >> 32));
}

inline std::string ToolsDir() { return SFX_ZIP_TEST_TOOLS; }

// The command that runs make_python_archives.py: the interpreter that the
// build found, else the first python3 on the PATH.
inline std::string PythonTool() {
#ifdef SFX_PYTHON
    const std::string python = Quote(SFX_PYTHON);
#else
    const std::string python = "python3";
#endif
    return python + " " + Quote(ToolsDir() + "/make_python_archives.py");
}

// A reader test over the archives that one command of
// make_python_archives.py writes, made once for the whole suite:
//     class MyTest : public CMadeArchivesTest {
//         static void SetUpTestSuite() { MakeArchives("handmade"); }
//     };
class CMadeArchivesTest : public testing::Test {
protected:
    static void MakeArchives(const char* command) {
        s_pDir = new CTempDir();
        RunShell(PythonTool() + " " + command + " " + Quote(s_pDir->Path()));
    }
    static void TearDownTestSuite() {
        delete s_pDir;
        s_pDir = nullptr;
    }

    void OpenArchive(const char* name) {
        m_bytes = ReadBytes(s_pDir->Path() / name);
        m_reader.Open(m_bytes);
    }
    CZipEntryInfo Info(std::uint64_t index) {
        CZipEntryInfo info;
        EXPECT_TRUE(m_reader.GetEntryInfo(index, info));
        return info;
    }

    static inline CTempDir* s_pDir = nullptr;
    std::vector<std::uint8_t> m_bytes;
    CZipReader m_reader;
};

}  // namespace ZipTestSupport
