#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The standard streams of a program run from a terminal or a script.
enum class EStandardStream { Input, Output, Error };

// Whether the stream is a terminal (rather than a file or a pipe).
[[nodiscard]] bool IsTerminal(EStandardStream stream);

// How ReadSecretLine ended.
enum class ESecretLine { Read, Failed, Interrupted };

// The longest line that ReadSecretLine takes, in bytes.
inline constexpr std::size_t kMaxSecretLine = 4095;

// Reads the first line of the file at `path`, or of standard input when the
// path is "-", without its line end (LF or CR LF). The source must be a
// regular file, a terminal or a pipe; anything else (a device such as
// /dev/zero, a directory) is refused before a byte is read. Opening never
// waits (a FIFO without a writer opens at once); the reading waits for the
// input, and every wait ends when the user interrupts it (Ctrl+C; on Linux
// a signal that arrives while waiting, after which isInterrupted() says
// whether it was the user's): the result is then Interrupted. On a terminal
// it first writes pszPrompt to standard error and turns echo off while the
// line is typed. Standard input is read byte by byte, so nothing after the
// line is taken from it. A line longer than kMaxSecretLine bytes is refused
// as soon as that is known. Failed, with the reason in strError (which
// names the source), when nothing can be read; strLine is then empty.
[[nodiscard]] ESecretLine ReadSecretLine(const std::string& path, const char* pszPrompt,
                                         const std::function<bool()>& isInterrupted, std::string& strLine,
                                         std::string& strError);

// Windows: a program of the graphical subsystem starts without a console;
// its standard streams that lead nowhere are connected to the console of
// the program that started it, when there is one (text goes out as UTF-8).
// Elsewhere the streams are always there, and this does nothing.
void UseCallerConsole();
