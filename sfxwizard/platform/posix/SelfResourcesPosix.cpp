#include "ProgramFilePosix.h"
#include "ResourceContainer.h"
#include "ResourceSource.h"
#include "SystemServices.h"

namespace {

// The blocks of the container at the end of the program's own executable,
// mapped read-only once and kept mapped for the life of the process, so the
// blocks are read in place.
class CContainerResourceSource : public IResourceSource {
public:
    CContainerResourceSource() : m_container(MapProgramFile(m_strWhyNot)) {}

    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override {
        return m_container.Find(name);
    }
    [[nodiscard]] std::string WhyUnavailable() const override { return m_strWhyNot; }

private:
    std::string m_strWhyNot;
    CResourceContainer m_container;
};

}  // namespace

IResourceSource& SystemResourceSource() {
    static CContainerResourceSource source;
    return source;
}
