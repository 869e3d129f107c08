#pragma once
// Where a run reports. The console lines go to standard output, their texts
// as they always were, since a peer may parse them; every error and warning
// also goes to standard error, as one line behind the program's name, unless
// standard error is the same file as standard output (a terminal, or
// "2>&1"), where it would only repeat the line.

#include <cstdarg>
#include <cstdio>

// The printf dialect of the C library in use, for the compiler's checks.
#ifdef __MINGW_PRINTF_FORMAT
#define FLASHIMG_PRINTF(nFormat, nFirst) __attribute__((format(__MINGW_PRINTF_FORMAT, nFormat, nFirst)))
#else
#define FLASHIMG_PRINTF(nFormat, nFirst) __attribute__((format(printf, nFormat, nFirst)))
#endif

class CConsole
{
public:
    // errors may be nullptr: then everything goes to out alone.
    explicit CConsole(std::FILE* out, std::FILE* errors = nullptr) : m_out(out), m_errors(errors) {}

    // A console line, or a part of one, written as the format says.
    void print(const char* pszFormat, ...) FLASHIMG_PRINTF(2, 3);
    // A text written as it is.
    void write(const char* pszText);
    // An error or a warning (whose text starts with "warning: "): to
    // standard output as the format says, and to standard error as
    // "flashimg: " and the same text without the line feeds around it.
    void report(const char* pszFormat, ...) FLASHIMG_PRINTF(2, 3);
    // A line for standard error alone, behind "flashimg: ", where the
    // console's texts are fixed (the usage text); to standard output where
    // standard error is the same file.
    void explain(const char* pszFormat, ...) FLASHIMG_PRINTF(2, 3);
    // Ends the output with a line feed where its last line has none.
    void finish();

private:
    void note_end(const char* pszFormat);

    std::FILE* m_out;
    std::FILE* m_errors;
    bool m_bAtLineStart = true;
};
