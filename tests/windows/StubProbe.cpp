// The Windows stand-in for the stub: it starts like sfxwizard (library
// search restricted) and reports the blocks that LoadFileResource finds in
// its own module, and whether its other resources are still there.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "FileResource.h"
#include "LibraryLoading.h"
#include "Win32Api.h"

int main() {
    if (!RestrictLibraryLoading()) {
        std::printf("library search not restricted\n");
    }
    for (const char* name : {"PROJECT", "LICENSE", "PWDTEST", "ARCHIVE"}) {
        CMemoryFile file;
        if (!LoadFileResource(file, name)) {
            std::printf("%s missing\n", name);
            continue;
        }
        // FNV-1a: enough to tell the bytes apart without printing them all.
        std::uint32_t hash = 2166136261u;
        for (const std::uint8_t byte : file.GetBytes()) {
            hash = (hash ^ byte) * 16777619u;
        }
        std::printf("%s %zu %08x\n", name, file.GetLength(), static_cast<unsigned>(hash));
    }
    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::printf("manifest %s\n", manifest != nullptr ? "present" : "missing");
    if (manifest != nullptr) {
        // The execution level that the manifest asks for, as the loader reads it.
        const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
        const std::string_view manifestText(text, SizeofResource(nullptr, manifest));
        for (const char* level : {"\"asInvoker\"", "\"requireAdministrator\"", "\"highestAvailable\""}) {
            if (manifestText.find(level) != std::string_view::npos) {
                std::printf("level %s\n", level);
            }
        }
    }
    std::printf("OTHER %s\n", FindResourceW(nullptr, L"OTHER", L"FILE") != nullptr ? "present" : "missing");
    return 0;
}
