#include "Win32Api.h"

#include <optional>

#include "ResourceSource.h"
#include "SystemServices.h"
#include "WideText.h"

namespace {
// The blocks are resources of type "FILE" in the program's own module. A
// loaded resource stays mapped with the module, so its bytes are read in
// place for the life of the process.
class CModuleResourceSource : public IResourceSource {
public:
    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override {
        const std::optional<std::wstring> wideName = WidenUtf8(name);
        if (!wideName || wideName->empty()) {
            return {};
        }
        HRSRC resource = FindResourceW(nullptr, wideName->c_str(), L"FILE");
        if (resource == nullptr) {
            return {};
        }
        const DWORD size = SizeofResource(nullptr, resource);
        HGLOBAL loaded = LoadResource(nullptr, resource);
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes == nullptr || size == 0) {
            return {};
        }
        return {static_cast<const std::uint8_t*>(bytes), size};
    }
};

// Made before the program starts, with no code run: no first call has to be
// made safe against others.
constinit CModuleResourceSource s_source;
}  // namespace

IResourceSource& SystemResourceSource() {
    return s_source;
}
