#pragma once
// Copying a file's bytes whose number is known beforehand: the body of a
// listed file into its response file, a response file into the image.

#include "file_access.hpp"

#include <cstdint>

enum class ECopyOutcome
{
    Copied,      // exactly the expected bytes, and the source ended there
    Shorter,     // the source ended before the expected bytes
    Longer,      // the source holds more than the expected bytes
    ReadFailed,  // the source's error() tells why
    WriteFailed, // the destination's error() tells why
};

struct CCopyResult
{
    ECopyOutcome m_outcome = ECopyOutcome::Copied;
    std::uint64_t m_nCopied = 0;
};

// Copies nExpected bytes from source's position (or from nSourceOffset on,
// leaving source's position alone) to destination's position, by the system
// where it can, else in large chunks through a static buffer (one for each
// thread). Never more than nExpected bytes are read and written: one more
// byte is only looked for, so a file that grows (or never ends) cannot fill
// the disk.
CCopyResult copy_file_data(CFile& source, CFile& destination, std::uint64_t nExpected,
                           std::uint64_t nSourceOffset = kAtPosition);
