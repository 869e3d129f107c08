/*
 * Test harness for the console front-end: the constructor writes all answers into a pipe and
 * closes its write end, so reads hit end of input after them. Output goes to an open_memstream
 * buffer. A UI context named "Demo" is built over that front-end.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "ui/UiContext.h"
#include "ui/console/ConsoleFrontEnd.h"

// A console front-end that reads answers from a pipe (written in full and
// closed up front, so the input ends after them) and writes into memory.
class CConsoleHarness {
public:
    explicit CConsoleHarness(const std::string& strAnswers, CConsoleFrontEnd::COptions options = Piped()) {
        int fds[2] = {-1, -1};
        if (pipe(fds) != 0) {
            std::abort();
        }
        m_nReadFd = fds[0];
        // Empty answers skip the write. A short write aborts, since the test could not feed every
        // answer.
        if (!strAnswers.empty() && write(fds[1], strAnswers.data(), strAnswers.size()) !=
                                       static_cast<ssize_t>(strAnswers.size())) {
            std::abort();
        }
        close(fds[1]);
        m_pOut = open_memstream(&m_pBuffer, &m_nSize);
        m_pFrontEnd = std::make_unique<CConsoleFrontEnd>(m_nReadFd, m_pOut, options);
        m_pUi = std::make_unique<CUiContext>(*m_pFrontEnd);
        m_pUi->SetAppName("Demo");
    }
    ~CConsoleHarness() {
        // Teardown runs in reverse order: the UI is built over the front-end, which writes to
        // m_pOut. Both must go before the stream closes and its buffer is freed.
        m_pUi.reset();
        m_pFrontEnd.reset();
        std::fclose(m_pOut);
        std::free(m_pBuffer);
        close(m_nReadFd);
    }
    // A copy would close the descriptors and free the buffer twice.
    CConsoleHarness(const CConsoleHarness&) = delete;
    CConsoleHarness& operator=(const CConsoleHarness&) = delete;

    static CConsoleFrontEnd::COptions Piped() {
        CConsoleFrontEnd::COptions options;
        options.m_bInteractive = false;
        options.m_nWidth = 80;
        return options;
    }
    // Starts from Piped to keep its 80-column width.
    static CConsoleFrontEnd::COptions Terminal(std::size_t nPageLines = 20) {
        CConsoleFrontEnd::COptions options = Piped();
        options.m_bInteractive = true;
        options.m_nPageLines = nPageLines;
        return options;
    }

    [[nodiscard]] std::string Output() {
        // open_memstream updates m_pBuffer and m_nSize only on flush or close, so flush before
        // copying.
        std::fflush(m_pOut);
        return {m_pBuffer, m_nSize};
    }
    [[nodiscard]] CConsoleFrontEnd& FrontEnd() { return *m_pFrontEnd; }
    [[nodiscard]] CUiContext& Ui() { return *m_pUi; }

private:
    int m_nReadFd = -1;
    char* m_pBuffer = nullptr;
    std::size_t m_nSize = 0;
    std::FILE* m_pOut = nullptr;
    std::unique_ptr<CConsoleFrontEnd> m_pFrontEnd;
    std::unique_ptr<CUiContext> m_pUi;
};
