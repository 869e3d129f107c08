#include "wizard/GraphicalFrontEnd.h"

#include <array>
#include <memory>
#include <vector>

#include <libdeflate.h>

#include "LoadableModule.h"
#include "ui/GraphicalModuleEntry.h"

namespace {

// The embedded form: the module's size as 8 bytes little-endian, then the
// module in zlib format. Inflated with libdeflate, which the ZIP reader
// brings into the stub anyway; zlib's own stream decoder stays out.
bool InflateModule(std::span<const std::uint8_t> deflated, std::vector<std::uint8_t>& module) {
    if (deflated.size() <= 8) {
        return false;
    }
    std::uint64_t cbModule = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        cbModule |= static_cast<std::uint64_t>(deflated[i]) << (8 * i);
    }
    // The module is a few MB; a size beyond that is a damaged build.
    if (cbModule == 0 || cbModule > (64U << 20U)) {
        return false;
    }
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> pDecompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!pDecompressor) {
        return false;
    }
    module.resize(static_cast<std::size_t>(cbModule));
    // Without a place for the produced size, anything but exactly the
    // module's size is an error.
    return libdeflate_zlib_decompress(pDecompressor.get(), deflated.data() + 8, deflated.size() - 8, module.data(),
                                      module.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

} // namespace

std::unique_ptr<CFrontEnd> LoadGraphicalFrontEnd(std::span<const std::uint8_t> deflatedModule, std::string& strWhyNot) {
    if (deflatedModule.empty()) {
        strWhyNot = "this build has no graphical wizard";
        return nullptr;
    }
    std::vector<std::uint8_t> module;
    if (!InflateModule(deflatedModule, module)) {
        strWhyNot = "the graphical module inside the program is damaged";
        return nullptr;
    }
    void* pEntry = LoadModuleFromMemory(module, "sfxgui", kGraphicalModuleEntry, strWhyNot);
    if (pEntry == nullptr) {
        return nullptr;
    }
    const auto pfnCreate = reinterpret_cast<SfxCreateGraphicalFrontEndFn>(pEntry);
    std::array<char, 512> szWhyNot{};
    std::unique_ptr<CFrontEnd> pFrontEnd(pfnCreate(szWhyNot.data(), szWhyNot.size()));
    if (!pFrontEnd) {
        strWhyNot = szWhyNot.data();
    }
    return pFrontEnd;
}
