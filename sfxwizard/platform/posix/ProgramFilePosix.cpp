#include "ProgramFilePosix.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ProgramFile.h"

namespace {

constexpr const char* kOwnFile = "/proc/self/exe";

// The path the program was started by, as execve got it (relative to the
// folder it was started in, which the program never leaves); null when the
// system does not say.
const char* StartedPath() {
    return reinterpret_cast<const char*>(getauxval(AT_EXECFN));
}

std::span<const std::uint8_t> MapReadOnly(int fd) {
    struct stat status {};
    void* pAddress = MAP_FAILED;
    std::size_t size = 0;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        size = static_cast<std::size_t>(status.st_size);
        pAddress = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (pAddress == MAP_FAILED) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(pAddress), size};
}

// Whether the loaded bytes at `pLoaded` are `expected`. Under
// AddressSanitizer the program's constants have poisoned gaps between them,
// which this reads on purpose: it is left out of the checks.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
bool LoadedBytesAre(const std::uint8_t* pLoaded, std::span<const std::uint8_t> expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (pLoaded[i] != expected[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::span<const std::uint8_t> MapProgramFile(std::string& strWhyNot) {
    if (const int fd = open(kOwnFile, O_RDONLY | O_CLOEXEC); fd >= 0) {
        const std::span<const std::uint8_t> file = MapReadOnly(fd);
        if (file.empty()) {
            strWhyNot = "cannot read this program's own file";
        }
        return file;
    }
    const std::string strNeeded = "this program cannot find its own file without /proc (mount /proc and start it again)";
    const char* pszPath = StartedPath();
    if (getauxval(AT_SECURE) != 0 || pszPath == nullptr) {
        strWhyNot = strNeeded;
        return {};
    }
    // O_NONBLOCK: whatever is at the path now, a FIFO must not hold the open.
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        strWhyNot = strNeeded + "; the path it was started by, " + pszPath + ", gives: " + std::strerror(errno);
        return {};
    }
    const std::span<const std::uint8_t> file = MapReadOnly(fd);
    if (!IsImageOfThisProgram(file)) {
        if (!file.empty()) {
            munmap(const_cast<std::uint8_t*>(file.data()), file.size());
        }
        strWhyNot = strNeeded + "; the file at the path it was started by, " + pszPath + ", is no longer this program";
        return {};
    }
    return file;
}

bool IsImageOfThisProgram(std::span<const std::uint8_t> file) {
    const auto* pHeaders = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
    const std::size_t nHeaders = getauxval(AT_PHNUM);
    if (pHeaders == nullptr || nHeaders == 0) {
        return false;
    }
    // Where the program was loaded: the program headers' own entry says
    // where they were meant to be.
    std::uintptr_t nBias = 0;
    bool bBiasKnown = false;
    for (std::size_t i = 0; i < nHeaders; ++i) {
        if (pHeaders[i].p_type == PT_PHDR) {
            nBias = reinterpret_cast<std::uintptr_t>(pHeaders) - pHeaders[i].p_vaddr;
            bBiasKnown = true;
        }
    }
    bool bCompared = false;
    for (std::size_t i = 0; bBiasKnown && i < nHeaders; ++i) {
        const ElfW(Phdr)& segment = pHeaders[i];
        // Segments that nothing writes to stay as the file has them; the
        // others are changed by relocations and by the program itself.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) {
            continue;
        }
        if (segment.p_offset > file.size() || segment.p_filesz > file.size() - segment.p_offset ||
            !LoadedBytesAre(reinterpret_cast<const std::uint8_t*>(nBias + segment.p_vaddr),
                            file.subspan(segment.p_offset, segment.p_filesz))) {
            return false;
        }
        bCompared = true;
    }
    return bCompared;
}

std::string GetProgramFileName() {
    std::array<char, 4096> buffer{};
    const ssize_t length = readlink(kOwnFile, buffer.data(), buffer.size());
    std::string path;
    if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
        path.assign(buffer.data(), static_cast<std::size_t>(length));
    } else if (const char* pszPath = StartedPath(); pszPath != nullptr && std::strncmp(pszPath, "/dev/fd/", 8) != 0) {
        // Without /proc: only a name to show, so the path is good enough
        // (but not a descriptor's number, for a program started by one).
        path = pszPath;
    }
    return path.substr(path.rfind('/') + 1);
}
