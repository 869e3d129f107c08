#pragma once

#include "TextException.h"

// A failure inside an extraction run that is not the archive's fault: a
// missing payload, a file that cannot be created or written, a link that
// would lead out of the target directory. Like CZipException it ends the
// run, which reports it as message 206.
class CExtractionError : public CTextException {
public:
    using CTextException::CTextException;
};
