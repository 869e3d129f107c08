#pragma once

#include <cstddef>

// Overwrites memory that held a secret (password text, key material) with
// zeros. The writes go through a volatile pointer so that the compiler cannot
// drop them as dead stores before the memory is freed or goes out of scope.
inline void SecureZero(void* memory, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
    while (size != 0) {
        *bytes++ = 0;
        --size;
    }
}
