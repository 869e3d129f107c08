#include "Win32Api.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "Console.h"
#include "ConsoleInterrupt.h"
#include "LineGatherer.h"
#include "WideText.h"

namespace {

constexpr std::size_t kMaxLine = 4095;

HANDLE HandleOf(EStandardStream stream) {
    switch (stream) {
    case EStandardStream::Input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case EStandardStream::Output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    case EStandardStream::Error:
        break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != FALSE;
}

// Reads up to the first LF, one byte at a time, so that nothing after the
// line is taken. The end of a pipe counts as the end of the line.
bool ReadOneLine(HANDLE handle, std::string& strLine) {
    return GatherLine(
        [handle](char& c) {
            DWORD read = 0;
            if (ReadFile(handle, &c, 1, &read, nullptr) == FALSE) {
                return GetLastError() == ERROR_BROKEN_PIPE ? EByteRead::End : EByteRead::Error;
            }
            return read == 0 ? EByteRead::End : EByteRead::Byte;
        },
        kMaxLine, strLine);
}

// A line typed on the console, as UTF-8 whatever the console's code page.
bool ReadConsoleLine(HANDLE handle, std::string& strLine) {
    std::wstring line;
    for (;;) {
        wchar_t c = 0;
        DWORD read = 0;
        if (ReadConsoleW(handle, &c, 1, &read, nullptr) == FALSE) {
            return false;
        }
        if (read == 0 || c == L'\n') {
            break;
        }
        if (c != L'\r' && line.size() < kMaxLine) {
            line += c;
        }
    }
    strLine = NarrowToUtf8(line);
    return true;
}

// The system's own words for an error, as strerror gives them on Linux
// ("The system cannot find the file specified."); the number only when the
// system has no text for it.
std::string ErrorText(DWORD nError) {
    wchar_t text[256];
    DWORD nLength = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nError, 0, text,
                                   256, nullptr);
    while (nLength > 0 && text[nLength - 1] <= L' ') {
        --nLength;
    }
    return nLength == 0 ? "error " + std::to_string(nError) : NarrowToUtf8(std::wstring_view(text, nLength));
}

} // namespace

bool IsTerminal(EStandardStream stream) {
    return IsConsole(HandleOf(stream));
}

bool ReadSecretLine(const std::string& path, const char* pszPrompt, std::string& strLine, std::string& strError) {
    if (path != "-") {
        const std::optional<std::wstring> wide = WidenUtf8(path);
        HANDLE file = wide ? CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr)
                           : INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE) {
            strError = path + ": " + ErrorText(GetLastError());
            return false;
        }
        const bool bRead = ReadOneLine(file, strLine);
        const DWORD nError = GetLastError();
        CloseHandle(file);
        if (!bRead) {
            strError = path + ": " + ErrorText(nError);
        }
        return bRead;
    }
    HANDLE input = HandleOf(EStandardStream::Input);
    if (!IsConsole(input)) {
        if (!ReadOneLine(input, strLine)) {
            strError = "standard input: " + ErrorText(GetLastError());
            return false;
        }
        return true;
    }
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    std::fputs(pszPrompt, stderr);
    std::fflush(stderr);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const bool bRead = ReadConsoleLine(input, strLine);
    const DWORD nError = GetLastError();
    SetConsoleMode(input, mode);
    std::fputs("\n", stderr);
    if (!bRead) {
        strError = "standard input: " + ErrorText(nError);
    }
    return bRead;
}

void UseCallerConsole() {
    // A program of the graphical subsystem starts without a console. The
    // streams that go nowhere (not redirected to a file or a pipe) are
    // connected to the console of the program that started this one, if any.
    struct CStream {
        DWORD m_nStandard;
        const wchar_t* m_pszDevice;
        const char* m_pszMode;
        std::FILE* m_pFile;
    };
    const CStream streams[] = {
        {STD_INPUT_HANDLE, L"CONIN$", "r", stdin},
        {STD_OUTPUT_HANDLE, L"CONOUT$", "w", stdout},
        {STD_ERROR_HANDLE, L"CONOUT$", "w", stderr},
    };
    bool bAnyUnset = false;
    for (const CStream& stream : streams) {
        bAnyUnset = bAnyUnset || GetFileType(GetStdHandle(stream.m_nStandard)) == FILE_TYPE_UNKNOWN;
    }
    if (!bAnyUnset || AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) {
        return;
    }
    SetConsoleOutputCP(CP_UTF8);
    for (const CStream& stream : streams) {
        if (GetFileType(GetStdHandle(stream.m_nStandard)) != FILE_TYPE_UNKNOWN) {
            continue;
        }
        const bool bInput = stream.m_nStandard == STD_INPUT_HANDLE;
        HANDLE device = CreateFileW(stream.m_pszDevice, bInput ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (device != INVALID_HANDLE_VALUE) {
            SetStdHandle(stream.m_nStandard, device);
            static_cast<void>(std::freopen(bInput ? "CONIN$" : "CONOUT$", stream.m_pszMode, stream.m_pFile));
        }
    }
}

namespace {

std::atomic<bool> g_bInterrupted{false};

BOOL WINAPI OnConsoleControl(DWORD nEvent) {
    if (nEvent == CTRL_C_EVENT || nEvent == CTRL_BREAK_EVENT) {
        g_bInterrupted = true;
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CatchConsoleInterrupt() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool TakeConsoleInterrupt() {
    return g_bInterrupted.exchange(false);
}
