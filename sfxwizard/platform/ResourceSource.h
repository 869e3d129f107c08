#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ScopedOverride.h"

// Where the program's embedded blocks ("PROJECT", "LICENSE", "PWDTEST",
// "ARCHIVE") come from: on Linux the container appended to the program's own
// executable, mapped read-only. Tests install an in-memory source instead.
class IResourceSource {
public:
    virtual ~IResourceSource() = default;

    // The bytes of the named block, valid for the life of the source; an empty
    // span when the block is missing or empty.
    [[nodiscard]] virtual std::span<const std::uint8_t> Find(std::string_view name) const = 0;

    // Empty when the blocks can be looked for; otherwise why the program
    // cannot read them at all (it cannot find its own file), as a sentence
    // for the user. Blocks are then all missing, but nothing is damaged.
    [[nodiscard]] virtual std::string WhyUnavailable() const { return {}; }
};

// The resource source that the core uses; the program's own executable
// unless replaced.
IResourceSource& GetResourceSource();
// Installs a replacement (nullptr: the program's own) and returns the previous one.
IResourceSource* SetResourceSource(IResourceSource* replacement);

using CScopedResourceSource = CScopedOverride<IResourceSource, &SetResourceSource>;

// Named blocks held in memory, for tests and tools. The source owns copies.
class CMemoryResourceSource : public IResourceSource {
public:
    void Set(std::string_view name, std::span<const std::uint8_t> bytes);
    void Set(std::string_view name, std::string_view text);
    void Remove(std::string_view name);

    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override;

private:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> m_blocks;
};
