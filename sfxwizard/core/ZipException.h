#pragma once

#include <string>

#include "TextException.h"

// A malformed archive or entry, or data that fails its checks. The reason
// says which kind of fault it was; the text says where.
class CZipException : public CTextException {
public:
    enum Reason : int {
        NoEndRecord,         // no end-of-central-directory record in the last 65,557 bytes
        BadArchive,          // central directory or ZIP64 records out of bounds or inconsistent
        MultiVolume,         // the archive spans several volumes
        BadLocalHeader,      // local header missing or disagreeing with the central directory
        BadDataDescriptor,   // data descriptor missing or disagreeing with the central directory
        UnsupportedMethod,   // a compression method other than stored or deflated
        Encrypted,           // ZIP-level encryption
        BadData,             // inflate error, size mismatch or truncated entry data
        BadCrc,              // CRC-32 of the extracted data differs from the entry's
    };

    CZipException(Reason reason, std::string text) : CTextException(std::move(text)), m_nReason(reason) {}

    [[nodiscard]] Reason GetReason() const { return m_nReason; }

private:
    Reason m_nReason;
};

// Throws CZipException(reason, pszText). Out of line, so that each of the
// many checks of the reader and the inflaters costs a call rather than the
// construction of a string and an exception at every site.
[[noreturn]] void ThrowZipException(CZipException::Reason reason, const char* pszText);
