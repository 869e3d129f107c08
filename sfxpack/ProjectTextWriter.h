#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "PackOptions.h"

// The value of MRVPackVersion in every archive project this packer writes.
inline constexpr std::int32_t PackFormatVersion = 1;

// Throws CUsageError when the stub's project reader would not read the value
// back exactly: a line break (LF or CR) or NUL inside it, or white space at
// either end (the reader trims it). `option` names the option in the message.
void CheckProjectValue(std::string_view option, std::string_view value);

// The archive project text for the options: one "Key = value" line per
// setting, LF line ends. Flags and numbers are always written, texts only
// when given. Every text must have passed CheckProjectValue.
std::string BuildProjectText(const CPackOptions& options, std::int64_t requiredSpace, bool passwordProtected);
