/*
 * Points a memory file at a named embedded block, detaching it first so that a failed lookup
 * leaves no earlier bytes attached.
 */
#include "FileResource.h"

#include "ResourceSource.h"

bool LoadFileResource(CMemoryFile& file, const char* name) {
    file.Detach();
    const std::span<const std::uint8_t> bytes = GetResourceSource().Find(name);
    if (bytes.empty()) {
        return false;
    }
    file.Attach(bytes);
    return true;
}
