#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "ResourceContainer.h"

// Writes a resource container to a sink as its blocks are produced: each
// block's bytes go out between BeginBlock and EndBlock, back to back, and
// Finish appends the directory and the footer. Nothing is held in memory but
// the names and sizes, so a payload of any size streams through. Block names
// are checked when the directory is built (1 to 15 bytes, no NUL, no name
// twice).
class CContainerWriter : public CByteSink {
public:
    explicit CContainerWriter(CByteSink& output) : m_output(output) {}

    void BeginBlock(std::string name);
    // The current block's bytes.
    void Write(std::span<const std::uint8_t> bytes) override;
    void EndBlock();
    void WriteBlock(std::string name, std::span<const std::uint8_t> bytes);

    // The directory and footer; no block may be open.
    void Finish();

    [[nodiscard]] std::uint64_t GetCurrentBlockSize() const { return m_blocks.empty() ? 0 : m_blocks.back().m_nSize; }
    [[nodiscard]] std::uint64_t GetContainerSize() const { return m_nContainerSize; }

private:
    CByteSink& m_output;
    std::vector<CResourceBlockSize> m_blocks;
    bool m_bOpen = false;
    std::uint64_t m_nContainerSize = 0;
};
