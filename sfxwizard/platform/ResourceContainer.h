#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TextException.h"

// The container of named byte blocks that sfxpack appends to the sfxwizard
// stub (see docs/resource-container.md). The reader and the writer share this
// one description of the format.
namespace ResourceContainerFormat {
inline constexpr std::uint8_t kMagic[8] = {'S', 'F', 'X', 'B', 'L', 'O', 'C', 'K'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kFooterSize = 32;
inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kNameFieldSize = 16;
// A name fills at most the name field minus its terminating NUL.
inline constexpr std::size_t kMaxNameLength = kNameFieldSize - 1;
}  // namespace ResourceContainerFormat

// Reads a container at the end of any byte span (the mapped executable, a
// file read into memory, fuzzer input). Every offset and size is checked at
// construction; a span without a container or with a damaged one is simply a
// container without blocks. The span must outlive the reader.
class CResourceContainer {
public:
    explicit CResourceContainer(std::span<const std::uint8_t> image);

    // Whether the span ends in a well-formed container.
    [[nodiscard]] bool IsValid() const { return m_bValid; }

    // The bytes of the named block; an empty span when the block is missing
    // or empty, or the container is not valid.
    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const;

    // The bytes before the container (all of them when there is none), so a
    // packer can replace the container of an already packed stub.
    [[nodiscard]] std::size_t GetStubSize() const { return m_nStubSize; }

    [[nodiscard]] std::size_t GetBlockCount() const { return m_blocks.size(); }

private:
    struct CBlock {
        std::string m_strName;
        std::span<const std::uint8_t> m_bytes;
    };

    bool Parse(std::span<const std::uint8_t> image);

    bool m_bValid = false;
    std::size_t m_nStubSize = 0;
    std::vector<CBlock> m_blocks;
};

// One named block for the writer.
struct CResourceBlock {
    std::string m_strName;
    std::span<const std::uint8_t> m_bytes;
};

// The container bytes for the blocks, in their order. Throws
// CLogicError for an empty or too long name, a name with a NUL, or
// a name given twice.
[[nodiscard]] std::vector<std::uint8_t> BuildResourceContainer(std::span<const CResourceBlock> blocks);

// A block's name and size, for a writer that streams the blocks' bytes itself.
struct CResourceBlockSize {
    std::string m_strName;
    std::uint64_t m_nSize = 0;
};

// The directory and footer that end a container whose blocks, of these names
// and sizes, lie back to back from container offset 0. Throws like
// BuildResourceContainer.
[[nodiscard]] std::vector<std::uint8_t> BuildResourceDirectory(std::span<const CResourceBlockSize> blocks);

// Appends the container for the blocks to an image (normally the stub's bytes).
void AppendResourceContainer(std::vector<std::uint8_t>& image, std::span<const CResourceBlock> blocks);

// Appends the container for the blocks to an existing file. False when the
// file cannot be opened or written; throws like BuildResourceContainer.
[[nodiscard]] bool AppendResourceContainerToFile(const std::string& path, std::span<const CResourceBlock> blocks);
