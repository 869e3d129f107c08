#pragma once

#include <cstdint>
#include <span>

// Where a producer of bytes (the ZIP writer, the payload cipher, the
// container writer) sends them, in order. Write throws on failure.
class CByteSink {
public:
    virtual ~CByteSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};
