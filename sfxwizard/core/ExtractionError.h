#pragma once

#include <string>
#include <utility>

#include "TextException.h"

// A failure inside an extraction run that is not the archive's fault: a
// missing payload, a file that cannot be created or written, a link that
// would lead out of the target directory. Like CZipException it ends the
// run, which reports it as message 206.
class CExtractionError : public CTextException {
public:
    explicit CExtractionError(std::string text, std::string reason = {})
        : CTextException(std::move(text)), m_strReason(std::move(reason)) {}

    // What the user is told after the failing step ("No space left on
    // device"): the system's words, empty when there are none.
    [[nodiscard]] const std::string& Reason() const { return m_strReason; }

private:
    std::string m_strReason;
};
