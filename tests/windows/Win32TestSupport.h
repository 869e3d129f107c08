#pragma once

#include "Win32Api.h"

#include <filesystem>
#include <string>

// Helpers of the Windows tests: paths between the program's UTF-8 and the
// standard library's wide form.
namespace Win32Test {

// The UTF-8 text of a path (std::filesystem::path::string() would use the
// ANSI code page instead).
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

inline std::filesystem::path FromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The attributes at a path; INVALID_FILE_ATTRIBUTES when nothing is there.
inline DWORD Attributes(const std::filesystem::path& path) { return GetFileAttributesW(path.c_str()); }

// Sets (or, with nullptr, removes) a variable of the process for the life
// of the object.
class CScopedVariable {
public:
    CScopedVariable(const wchar_t* name, const wchar_t* value) : m_strName(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        m_bHadValue = length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        m_strOld.assign(buffer, length);
        SetEnvironmentVariableW(name, value);
    }
    ~CScopedVariable() { SetEnvironmentVariableW(m_strName.c_str(), m_bHadValue ? m_strOld.c_str() : nullptr); }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    std::wstring m_strName;
    std::wstring m_strOld;
    bool m_bHadValue = false;
};

// Makes a directory the process's current one for the life of the object.
class CScopedCurrentDirectory {
public:
    explicit CScopedCurrentDirectory(const std::filesystem::path& directory)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~CScopedCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
    }
    CScopedCurrentDirectory(const CScopedCurrentDirectory&) = delete;
    CScopedCurrentDirectory& operator=(const CScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

}  // namespace Win32Test
