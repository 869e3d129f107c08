#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A program started for a test with its standard input and output (and
// error, merged into the output) on pipes.
class CChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    CChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    // With bOnTerminal, the program's standard input, output and error are
    // one pseudo-terminal, its controlling terminal (the output then has
    // the terminal's CR LF line ends). Its input cannot be closed: the end
    // of the input is typed as Ctrl+D.
    CChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  bool bOnTerminal);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Writes to the program's input (what it does not read is dropped when
    // it ends), then closes it so the program sees the end of its input.
    void WriteInputAndClose(std::string_view input);
    // Writes to the program's input and keeps it open: a question that the
    // program asks after it waits for the test to answer.
    void WriteInput(std::string_view input);
    // Reads the output until it holds `marker`; false when the output ended
    // first. The program cannot run far past this point: once the output
    // pipe (one page) is full it waits for the test to read on.
    bool ReadUntil(std::string_view marker);
    void Signal(int nSignal) const;
    // Stops reading: the program's next write meets a closed pipe.
    void CloseOutput();
    // Reads the rest of the output (until every process holding the pipe
    // has ended), then waits for the program. Returns its exit status, or
    // 128 + the signal that ended it.
    int Wait();
    // The same, but a program that has not ended after `limit` is left
    // running (the destructor ends it) and the result is empty: a test of
    // something that must end fails instead of hanging.
    [[nodiscard]] std::optional<int> WaitAtMost(std::chrono::milliseconds limit);

    [[nodiscard]] const std::string& GetOutput() const { return m_strOutput; }

private:
    bool ReadSome();

    pid_t m_pid = -1;
    int m_nInputFd = -1;
    int m_nOutputFd = -1;
    std::string m_strOutput;
};

// A program started on a pseudo-terminal of its own, as from a terminal
// window: the terminal is its standard input, output and error and its
// controlling terminal, and it runs in the terminal's foreground, so that
// Ctrl+C typed on it interrupts the program.
class CTerminalProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    CTerminalProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~CTerminalProcess();
    CTerminalProcess(const CTerminalProcess&) = delete;
    CTerminalProcess& operator=(const CTerminalProcess&) = delete;

    // Types on the terminal ("\x03" is Ctrl+C, "\r" Enter).
    void Type(std::string_view keys);
    // Reads what the terminal shows until it holds `marker`; false when the
    // program ended first or nothing came for `limit`.
    bool ReadUntil(std::string_view marker, std::chrono::milliseconds limit);
    // As CChildProcess::WaitAtMost.
    [[nodiscard]] std::optional<int> WaitAtMost(std::chrono::milliseconds limit);

    [[nodiscard]] const std::string& GetOutput() const { return m_strOutput; }

private:
    bool ReadSome(std::chrono::milliseconds limit);

    pid_t m_pid = -1;
    int m_nTerminalFd = -1;
    std::string m_strOutput;
};

// This process's environment without the variables that name a display,
// with `directory` first on PATH.
[[nodiscard]] std::vector<std::string> ConsoleEnvironment(const std::string& directory);

// Runs a program to its end with no input; returns its exit status and
// appends its output.
int RunToEnd(const std::vector<std::string>& argv, std::string& output);
