/*
 * Streams a resource container: BeginBlock, Write and EndBlock bracket each block, whose bytes go
 * straight to the output while only its name and running size are kept; Finish then writes what
 * BuildResourceDirectory makes of those records.
 */
#include "ContainerWriter.h"

#include <stdexcept>

void CContainerWriter::BeginBlock(std::string name) {
    if (m_bOpen) {
        throw std::logic_error("a resource block is still open");
    }
    m_blocks.push_back({std::move(name), 0});
    m_bOpen = true;
}

void CContainerWriter::Write(std::span<const std::uint8_t> bytes) {
    if (!m_bOpen) {
        throw std::logic_error("no resource block is open");
    }
    m_output.Write(bytes);
    m_blocks.back().m_nSize += bytes.size();
    m_nContainerSize += bytes.size();
}

void CContainerWriter::EndBlock() { m_bOpen = false; }

void CContainerWriter::WriteBlock(std::string name, std::span<const std::uint8_t> bytes) {
    BeginBlock(std::move(name));
    Write(bytes);
    EndBlock();
}

void CContainerWriter::Finish() {
    if (m_bOpen) {
        throw std::logic_error("a resource block is still open");
    }
    const std::vector<std::uint8_t> directory = BuildResourceDirectory(m_blocks);
    m_output.Write(directory);
    // The container size counts the directory too, so after Finish it equals the bytes sent to the
    // output.
    m_nContainerSize += directory.size();
}
