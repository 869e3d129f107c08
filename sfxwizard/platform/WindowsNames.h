#pragma once

#include <cstddef>
#include <string_view>

// What Windows cannot hold as written in one part of a path: names that it
// would read otherwise (a device, a file stream), change (a trailing dot or
// space, which it drops) or not allow at all. Portable code: the Windows
// target refuses such parts, and the entry rules and the packer apply the
// same rule on any system.
enum class EWindowsNameFault {
    None,
    DeviceName,          // "CON", "nul.txt", "Com1 .log": the device, not a file
    TrailingDotOrSpace,  // "x." and "x " are "x" to Windows
    Colon,               // "a:b" is the stream "b" of "a"
    ReservedCharacter,   // one of < > " | ? *
    ControlCharacter,    // bytes 1 to 31
    LongSegment,         // more than kMaxWindowsSegment UTF-16 units
};

// The longest part of a path on Windows, in UTF-16 units: NTFS, FAT32 and
// exFAT hold 255.
inline constexpr std::size_t kMaxWindowsSegment = 255;

// The fault of one part (UTF-8, no separator): the first character that
// Windows does not allow (a control character, ":", one of < > " | ? *),
// else a trailing dot or space, a device name, a length beyond the limit.
[[nodiscard]] EWindowsNameFault CheckWindowsNameSegment(std::string_view segment);
