#include "Win32Api.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "Console.h"
#include "ConsoleInterrupt.h"
#include "LineGatherer.h"
#include "SecretLineOutcome.h"
#include "SystemErrorText.h"
#include "WideText.h"

namespace {

// How often a wait for input looks whether the user interrupted it.
constexpr DWORD kInterruptCheckMs = 20;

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

// One byte of a file or a pipe. A pipe is waited for in short steps, so
// that Ctrl+C (whose handler runs on a thread of its own and cannot end a
// read) ends the wait; the end of a pipe counts as the end of the line.
EByteRead ReadByte(HANDLE handle, bool bPipe, const std::function<bool()>& isInterrupted, char& c) {
    while (bPipe) {
        DWORD available = 0;
        if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
            return GetLastError() == ERROR_BROKEN_PIPE ? EByteRead::End : EByteRead::Error;
        }
        if (available != 0) {
            break;
        }
        if (isInterrupted && isInterrupted()) {
            return EByteRead::Interrupted;
        }
        Sleep(kInterruptCheckMs);
    }
    DWORD read = 0;
    if (ReadFile(handle, &c, 1, &read, nullptr) == FALSE) {
        return GetLastError() == ERROR_BROKEN_PIPE ? EByteRead::End : EByteRead::Error;
    }
    return read == 0 ? EByteRead::End : EByteRead::Byte;
}

// A line typed on the console, as UTF-8 whatever the console's code page.
// Before the line is typed the console is waited for in short steps; once
// typing began, Ctrl+C ends the console's read early, and the handler's
// flag then tells.
ELineGathered ReadConsoleLine(HANDLE handle, const std::function<bool()>& isInterrupted, std::string& strLine) {
    std::wstring line;
    bool bTyping = false;
    for (;;) {
        if (isInterrupted && isInterrupted()) {
            SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
            return ELineGathered::Interrupted;
        }
        if (!bTyping && WaitForSingleObject(handle, kInterruptCheckMs) == WAIT_TIMEOUT) {
            continue;
        }
        bTyping = true;
        wchar_t c = 0;
        DWORD read = 0;
        if (ReadConsoleW(handle, &c, 1, &read, nullptr) == FALSE) {
            // Ctrl+C aborts the read before its handler, on another
            // thread, has raised the flag: give it a moment.
            if (GetLastError() != ERROR_OPERATION_ABORTED) {
                SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
                return ELineGathered::Failed;
            }
            Sleep(kInterruptCheckMs);
            continue;
        }
        if (read == 0 || c == L'\n') {
            break;
        }
        if (c != L'\r') {
            if (line.size() >= kMaxSecretLine) {
                SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
                return ELineGathered::TooLong;
            }
            line += c;
        }
    }
    strLine = NarrowToUtf8(line);
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return ELineGathered::Line;
}

ESecretLine ReadFrom(HANDLE handle, const std::string& strSource, const char* pszPrompt,
                     const std::function<bool()>& isInterrupted, std::string& strLine, std::string& strError) {
    if (IsConsole(handle)) {
        DWORD mode = 0;
        GetConsoleMode(handle, &mode);
        SetConsoleMode(handle, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
        std::fputs(pszPrompt, stderr);
        std::fflush(stderr);
        const ELineGathered gathered = ReadConsoleLine(handle, isInterrupted, strLine);
        const DWORD nError = GetLastError();
        SetConsoleMode(handle, mode);
        std::fputs("\n", stderr);
        return SecretLineOutcome(gathered, strSource, SystemErrorText(nError), strLine, strError);
    }
    // A device that never ends (NUL, a serial port) is refused before it is read.
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        strError = strSource + ": not a regular file, a console or a pipe";
        return ESecretLine::Failed;
    }
    DWORD nError = 0;
    const ELineGathered gathered = GatherLine(
        [&](char& c) {
            const EByteRead result = ReadByte(handle, type == FILE_TYPE_PIPE, isInterrupted, c);
            nError = GetLastError();
            return result;
        },
        kMaxSecretLine, strLine);
    return SecretLineOutcome(gathered, strSource, SystemErrorText(nError), strLine, strError);
}

} // namespace

bool IsTerminal(EStandardStream stream) {
    return IsConsole(HandleOf(stream));
}

ESecretLine ReadSecretLine(const std::string& path, const char* pszPrompt,
                           const std::function<bool()>& isInterrupted, std::string& strLine,
                           std::string& strError) {
    strLine.clear();
    if (path == "-") {
        return ReadFrom(HandleOf(EStandardStream::Input), "standard input", pszPrompt, isInterrupted, strLine,
                        strError);
    }
    // A named pipe without a free instance fails at once rather than wait.
    const std::optional<std::wstring> wide = WidenUtf8(path);
    HANDLE file = wide ? CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        strError = path;
        strError.append(": ").append(SystemErrorText(GetLastError()));
        return ESecretLine::Failed;
    }
    const ESecretLine result = ReadFrom(file, path, pszPrompt, isInterrupted, strLine, strError);
    CloseHandle(file);
    return result;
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
