/*
 * Writes console text to the output stream and remembers whether that text ended a line, so that
 * explain() and finish() can start on a fresh line. report() also sends each message to the errors
 * stream when one was given. The line-start flag is taken from the last character of the format or
 * text passed in, not from the formatted output.
 */
#include "console.hpp"

#include <array>
#include <cstring>

void CConsole::note_end(const char* pszFormat)
{
    const std::size_t nLength = std::strlen(pszFormat);
    // An empty text wrote nothing, so the flag keeps its value.
    if (nLength > 0)
        m_bAtLineStart = pszFormat[nLength - 1] == '\n';
}

void CConsole::print(const char* pszFormat, ...)
{
    std::va_list arguments;
    va_start(arguments, pszFormat);
    std::vfprintf(m_out, pszFormat, arguments);
    va_end(arguments);
    note_end(pszFormat);
}

void CConsole::write(const char* pszText)
{
    std::fputs(pszText, m_out);
    note_end(pszText);
}

void CConsole::report(const char* pszFormat, ...)
{
    std::va_list arguments;
    va_start(arguments, pszFormat);
    std::va_list copy;
    // vfprintf uses up the argument list, so the second formatting for the errors stream needs its
    // own copy.
    va_copy(copy, arguments);
    std::vfprintf(m_out, pszFormat, arguments);
    note_end(pszFormat);
    if (m_errors != nullptr)
    {
        // The same text without the line feeds that place it among the
        // console lines (a message longer than the buffer is cut there).
        std::array<char, 8192> szText{};
        std::vsnprintf(szText.data(), szText.size(), pszFormat, copy);
        const char* pszStart = szText.data();
        // Line feeds at either end are dropped, so "\nerror: x\n" goes to the errors stream as
        // "flashimg: error: x".
        while (*pszStart == '\n')
            ++pszStart;
        std::size_t nLength = std::strlen(pszStart);
        while (nLength > 0 && pszStart[nLength - 1] == '\n')
            --nLength;
        std::fprintf(m_errors, "flashimg: %.*s\n", static_cast<int>(nLength), pszStart);
    }
    va_end(copy);
    va_end(arguments);
}

void CConsole::explain(const char* pszFormat, ...)
{
    std::FILE* target = m_errors != nullptr ? m_errors : m_out;
    // Only standard output may hold a half-written console line; the errors stream never does.
    if (target == m_out && !m_bAtLineStart)
        std::fputc('\n', m_out);
    std::fputs("flashimg: ", target);
    std::va_list arguments;
    va_start(arguments, pszFormat);
    std::vfprintf(target, pszFormat, arguments);
    va_end(arguments);
    std::fputc('\n', target);
    // Writing to the errors stream leaves the console line as it was.
    if (target == m_out)
        m_bAtLineStart = true;
}

void CConsole::finish()
{
    if (!m_bAtLineStart)
        std::fputc('\n', m_out);
    m_bAtLineStart = true;
    std::fflush(m_out);
}
