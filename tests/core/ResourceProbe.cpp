// A tiny program that reports the blocks embedded in its own executable, so
// that a test can append a container to a copy of it and run it.
#include <cstdio>

#include "FileResource.h"

int main() {
    for (const char* name : {"PROJECT", "LICENSE", "PWDTEST", "ARCHIVE"}) {
        CMemoryFile file;
        if (!LoadFileResource(file, name)) {
            std::printf("%s missing\n", name);
            continue;
        }
        std::printf("%s %zu ", name, file.GetLength());
        for (const std::uint8_t byte : file.GetBytes()) {
            std::printf("%02x", byte);
        }
        std::printf("\n");
    }
    return 0;
}
