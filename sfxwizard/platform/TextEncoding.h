#pragma once

#include <string>
#include <string_view>

// Converts text in the MS-DOS (OEM) code page 437, the code page of ZIP
// entry names without the UTF-8 flag, into the system's text encoding
// (UTF-8 on Linux). Every byte has a meaning in code page 437, so the
// conversion cannot fail on the input; bytes below 0x80 are ASCII.
std::string ConvertOemToSystem(std::string_view oemText);
