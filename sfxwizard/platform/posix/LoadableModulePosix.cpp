#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "LoadableModule.h"

// The bytes go into an anonymous memory file, which the dynamic loader maps
// through its /proc/self/fd path like any file; no temporary file is made.
// The descriptor is closed once the loader has mapped what it needs.
void* LoadModuleFromMemory(std::span<const std::uint8_t> image, const char* pszName, const char* pszEntry,
                           std::string& strWhyNot) {
    const int fd = memfd_create(pszName, MFD_CLOEXEC);
    if (fd < 0) {
        strWhyNot = std::string("memfd_create: ") + std::strerror(errno);
        return nullptr;
    }
    for (std::size_t cbDone = 0; cbDone < image.size();) {
        const ssize_t cbWritten = write(fd, image.data() + cbDone, image.size() - cbDone);
        if (cbWritten < 0 && errno == EINTR) {
            continue;
        }
        if (cbWritten <= 0) {
            strWhyNot = std::string("writing the module: ") + std::strerror(errno);
            close(fd);
            return nullptr;
        }
        cbDone += static_cast<std::size_t>(cbWritten);
    }
    const std::string strPath = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW: a missing symbol or library shows here, not in the middle
    // of the wizard. RTLD_LOCAL: nothing of the module is seen by others.
    void* hModule = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);
    if (hModule == nullptr) {
        const char* pszError = dlerror();
        strWhyNot = pszError != nullptr ? pszError : "the module cannot be loaded";
        return nullptr;
    }
    void* pEntry = dlsym(hModule, pszEntry);
    if (pEntry == nullptr) {
        strWhyNot = std::string("the module has no ") + pszEntry;
    }
    return pEntry;
}
