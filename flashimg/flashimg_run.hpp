#pragma once
// One whole run of flashimg, as the program's main() performs it.

#include "console.hpp"

inline constexpr int kExitSuccess = 0; // the image holds every listed file (or help or version was shown)
inline constexpr int kExitFailure = 1; // anything else; the reason was printed
inline constexpr int kExitUsage = 2;   // wrong arguments

// argv as main() has it (see command_line.hpp): the list file and the image
// file to create, or --dir and the site folder, and options. Progress and
// errors go to console. Whenever the image could not be written whole it is
// left empty, so no image that contradicts its own header stays behind.
int run_flashimg(int argc, const char* const argv[], CConsole& console);
