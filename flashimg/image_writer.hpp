#pragma once
// The second half of a run: the flash image. Layout, all numbers big-endian:
//   0   "KTZ1"
//   4   image size
//   8   file count n
//   12  file table offset, 16 + L
//   16  filename header of L bytes (L = the names' length T rounded up to 4)
//   16+L        n entries: response offset, response length, type code
//   16+L+12n    the responses, back to back

#include "file_access.hpp"
#include "console.hpp"
#include "file_table.hpp"

#include <cstdint>
#include <cstdio>

inline constexpr std::size_t kImageHeaderSize = 16;
inline constexpr std::size_t kFileEntrySize = 12;

// L: the smallest multiple of 4 not less than nNamesLength.
std::uint32_t filename_header_length(std::size_t nNamesLength);

// Stores nValue most significant byte first, whatever the machine's order.
void put_big_endian(unsigned char* pbOut, std::uint32_t nValue);

// Prints what the writing of the image starts with: the length of the
// filename header, or, when table holds no file, that there is none (then
// false: there is no image to write).
bool begin_image(const CFileTable& table, CConsole& console);

// Writes the image's header, filename header and file table, computed from
// table, at image's position; false when a write fails (image.error() tells
// why).
bool write_image_head(const CFileTable& table, CFile& image);

// Prints that a write to the image failed, and why; always false.
bool report_image_write_failure(const char* pszImageName, const CFile& image, CConsole& console);

// Writes the image of table to image and copies every response file into it.
// Returns false after printing the reason when there is no file, a response
// file cannot be reopened or no longer has its recorded length, or a read or
// write fails; the image then does not match its header and must be discarded.
bool write_image(const CFileTable& table, CFile& image, const char* pszImageName, CConsole& console);
