#pragma once
// One whole run of flashimg, as the program's main() performs it.

#include <cstdio>

inline constexpr int kExitSuccess = 0; // the image holds every listed file
inline constexpr int kExitFailure = 1; // anything else; the reason was printed
inline constexpr int kExitUsage = 2;   // wrong number of arguments

// argv[1] is the list file, argv[2] the image file to create; progress and
// errors go to console. Whenever the image could not be written whole it is
// left empty, so no image that contradicts its own header stays behind.
int run_flashimg(int argc, const char* const argv[], std::FILE* console);
