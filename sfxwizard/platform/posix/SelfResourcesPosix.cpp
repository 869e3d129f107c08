#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ResourceContainer.h"
#include "ResourceSource.h"
#include "SystemServices.h"

namespace {
// The blocks of a container held in a byte span that outlives the source.
class CContainerResourceSource : public IResourceSource {
public:
    explicit CContainerResourceSource(std::span<const std::uint8_t> image) : m_container(image) {}

    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override {
        return m_container.Find(name);
    }

private:
    CResourceContainer m_container;
};

// The program's own executable, mapped read-only once and kept mapped for
// the life of the process, so the blocks are read in place.
std::span<const std::uint8_t> MapOwnExecutable() {
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat status {};
    void* address = MAP_FAILED;
    std::size_t size = 0;
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
        size = static_cast<std::size_t>(status.st_size);
        address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (address == MAP_FAILED) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(address), size};
}
}  // namespace

IResourceSource& SystemResourceSource() {
    static CContainerResourceSource source(MapOwnExecutable());
    return source;
}
