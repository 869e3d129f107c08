#pragma once

#include <exception>
#include <string>
#include <utility>

// The base of our exceptions: the text of what went wrong, nothing else.
// Ours derive from it, not from std::runtime_error or std::logic_error:
// those keep their text in the reference-counted string of the C++
// library's old ABI, and its code (about 20 KiB) comes with every program
// that throws one of them, the Windows stub among them.
class CTextException : public std::exception {
public:
    explicit CTextException(std::string text) : m_strText(std::move(text)) {}

    [[nodiscard]] const char* what() const noexcept override { return m_strText.c_str(); }

private:
    std::string m_strText;
};

// A call that breaks its contract: the fault of the calling code, never of
// an archive, a user or the system.
class CLogicError : public CTextException {
public:
    using CTextException::CTextException;
};
