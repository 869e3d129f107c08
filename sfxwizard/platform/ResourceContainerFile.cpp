// Kept apart from the container's reader: the file stream it needs would
// otherwise bring the C++ library's locale and stream machinery (several
// hundred KiB) into every stub that reads a container.
#include <fstream>

#include "ResourceContainer.h"

bool AppendResourceContainerToFile(const std::string& path, std::span<const CResourceBlock> blocks) {
    const std::vector<std::uint8_t> container = BuildResourceContainer(blocks);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    file.close();
    return !file.fail();
}
