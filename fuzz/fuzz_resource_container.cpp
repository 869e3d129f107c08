// Feeds arbitrary bytes to the resource container reader as a packed stub;
// every block it finds must lie inside those bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ResourceContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CResourceContainer container({data, size});
    for (const char* name : {"PROJECT", "LICENSE", "PWDTEST", "ARCHIVE"}) {
        const auto block = container.Find(name);
        if (!block.empty() && (block.data() < data || block.data() + block.size() > data + size)) {
            std::abort();
        }
    }
    if (container.GetStubSize() > size) {
        std::abort();
    }
    return 0;
}
