#pragma once

#include <cstdint>
#include <limits>

// a + b, or the largest value when the sum does not fit: a total of sizes
// that an archive claims must never wrap round to a small number.
constexpr std::uint64_t AddSaturating(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
