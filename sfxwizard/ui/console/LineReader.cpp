/*
 * Buffers bytes from the descriptor and hands them out one line at a time, waiting through
 * WaitReadable so that Ctrl+C ends a wait. ReadLine first serves a whole buffered line, then the
 * unterminated remainder once the input has ended. Only when neither is available does it wait and
 * call Fill for one more chunk. TakeLine, Fill and the destructor zero every copy of bytes they
 * give up.
 */
#include "ui/console/LineReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

#include "ui/console/InterruptSignal.h"

CLineReader::~CLineReader() {
    std::fill(m_strBuffer.begin(), m_strBuffer.end(), '\0');
}

ELineResult CLineReader::ReadLine(std::string& strLine) {
    for (;;) {
        const std::size_t nEnd = m_strBuffer.find('\n');
        if (nEnd != std::string::npos) {
            TakeLine(strLine, nEnd, nEnd + 1);
            return ELineResult::Line;
        }
        if (m_bEnded) {
            if (m_strBuffer.empty()) {
                return ELineResult::Ended;
            }
            TakeLine(strLine, m_strBuffer.size(), m_strBuffer.size());
            return ELineResult::Line;
        }
        switch (WaitReadable(m_nFd)) {
        case EWaitResult::Readable:
            Fill();
            break;
        case EWaitResult::Interrupted:
            return ELineResult::Interrupted;
        case EWaitResult::Retry:
            break;
        // A failed wait counts as the end of the input, so the next loop returns what is buffered
        // and then Ended.
        case EWaitResult::Failed:
            m_bEnded = true;
            break;
        }
    }
}

// Answers may hold a password: the consumed bytes are wiped, not just dropped.
void CLineReader::TakeLine(std::string& strLine, std::size_t nLength, std::size_t nConsumed) {
    strLine.assign(m_strBuffer, 0, nLength);
    if (!strLine.empty() && strLine.back() == '\r') {
        strLine.pop_back();
    }
    // The rest is copied out before the old buffer is zeroed, and the swap leaves only unread
    // bytes in the buffer.
    std::string strRest(m_strBuffer, nConsumed);
    std::fill(m_strBuffer.begin(), m_strBuffer.end(), '\0');
    m_strBuffer.swap(strRest);
}

void CLineReader::Fill() {
    std::array<char, 4096> chunk{};
    const ssize_t nRead = read(m_nFd, chunk.data(), chunk.size());
    if (nRead > 0) {
        m_strBuffer.append(chunk.data(), static_cast<std::size_t>(nRead));
    } else if (nRead == 0 || (errno != EINTR && errno != EAGAIN)) {
        m_bEnded = true;
    }
    std::fill(chunk.begin(), chunk.end(), '\0');
}
