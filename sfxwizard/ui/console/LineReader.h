#pragma once

#include <string>

enum class ELineResult {
    Line,        // a line was read
    Ended,       // the input has ended; every later read ends too
    Interrupted, // a SIGINT arrived while waiting (the flag is left set)
};

// Reads the answers of the console wizard line by line from a file
// descriptor. What is read past the current line stays in the buffer for the
// next question, so piped answers are never lost or taken by the wrong one.
class CLineReader {
public:
    explicit CLineReader(int nFd) : m_nFd(nFd) {}
    ~CLineReader();
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    // The next line without its line end (a CR before the LF is dropped).
    // Blocks until a whole line is there; the last line of the input counts
    // even without a line end.
    ELineResult ReadLine(std::string& strLine);
    // The input ended and every line of it has been read.
    [[nodiscard]] bool IsEnded() const { return m_bEnded && m_strBuffer.empty(); }

private:
    void TakeLine(std::string& strLine, std::size_t nLength, std::size_t nConsumed);
    void Fill();

    int m_nFd;
    std::string m_strBuffer;
    bool m_bEnded = false;
};
