#pragma once

#include <cstdint>
#include <cstdio>

// Copies source from its current position to its end onto destination in
// chunks of at most 255 bytes and returns the number of bytes written. Stops
// early at a read error (the chunk then is not written) or a short write;
// the streams' error indicators tell which.
std::uint64_t copy_stream(std::FILE* source, std::FILE* destination);
