#pragma once

#include <string>

// The standard streams of a program run from a terminal or a script.
enum class EStandardStream { Input, Output, Error };

// Whether the stream is a terminal (rather than a file or a pipe).
[[nodiscard]] bool IsTerminal(EStandardStream stream);

// Reads the first line of the file at `path`, or of standard input when the
// path is "-", without its line end (LF or CR LF). On a terminal it first
// writes pszPrompt to standard error and turns echo off while the line is
// typed. Standard input is read byte by byte, so nothing after the line is
// taken from it. False, with the reason in strError, when nothing can be read;
// at most 4095 bytes are kept.
[[nodiscard]] bool ReadSecretLine(const std::string& path, const char* pszPrompt, std::string& strLine,
                                  std::string& strError);

// Windows: a program of the graphical subsystem starts without a console;
// its standard streams that lead nowhere are connected to the console of
// the program that started it, when there is one (text goes out as UTF-8).
// Elsewhere the streams are always there, and this does nothing.
void UseCallerConsole();
