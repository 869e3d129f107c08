#pragma once
// The ready-made HTTP header that starts every response file.

#include <array>
#include <cstddef>
#include <cstdio>

inline constexpr std::size_t kHttpHeaderBufferSize = 1024;

// Composes the header for the listed file pszName (status line, fixed lines,
// Content-type from its extension, Content-length from its size on disk),
// writes it to stream in one write and returns its length in bytes. The
// file's type code goes to achTypeCode. If the file cannot be opened the
// header ends with "Content-length: ". No file is left open.
std::size_t write_http_header(std::FILE* stream, const char* pszName, std::array<char, 4>& achTypeCode);
