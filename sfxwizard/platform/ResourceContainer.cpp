/*
 * Reads and writes named byte blocks appended to an image. The layout is the blocks' bytes, then
 * fixed-size directory entries (name field, offset, size), then a footer holding magic, version,
 * count, directory offset and container size, all little-endian. Parse works backward from the
 * footer and checks each field against sizes already proven to fit. On any failure it keeps no
 * blocks and treats the whole image as stub. The builders derive the directory from names and
 * sizes in the layout Parse accepts.
 */
#include "ResourceContainer.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace ResourceContainerFormat;

namespace {
// Assembles the value from single bytes, so the result does not depend on the host's byte order.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t ReadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(ReadU32(p)) | static_cast<std::uint64_t>(ReadU32(p + 4)) << 32;
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void WriteU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    WriteU32(out, static_cast<std::uint32_t>(value));
    WriteU32(out, static_cast<std::uint32_t>(value >> 32));
}

// The name in a directory entry's field: the bytes before the first NUL, the
// rest all NUL. False for a field without NUL, an empty name or stray bytes.
bool ReadName(const std::uint8_t* field, std::string& name) {
    // "abc" followed only by NULs is accepted, while "abc", NUL, "x" is refused by the stray-byte
    // test.
    const auto* end = field + kNameFieldSize;
    const auto* nul = std::find(field, end, std::uint8_t{0});
    if (nul == end || nul == field || std::any_of(nul, end, [](std::uint8_t b) { return b != 0; })) {
        return false;
    }
    name.assign(reinterpret_cast<const char*>(field), static_cast<std::size_t>(nul - field));
    return true;
}
}  // namespace

CResourceContainer::CResourceContainer(std::span<const std::uint8_t> image) : m_nStubSize(image.size()) {
    m_bValid = Parse(image);
    // Parse may have stored some blocks before it failed. Clearing them and resetting the stub
    // size leaves an invalid container with no blocks and the whole image as stub.
    if (!m_bValid) {
        m_blocks.clear();
        m_nStubSize = image.size();
    }
}

bool CResourceContainer::Parse(std::span<const std::uint8_t> image) {
    if (image.size() < kFooterSize) {
        return false;
    }
    const std::uint8_t* footer = image.data() + image.size() - kFooterSize;
    if (std::memcmp(footer, kMagic, sizeof kMagic) != 0 || ReadU32(footer + 8) != kVersion) {
        return false;
    }
    // The count is widened to 64 bits so that count * kEntrySize below cannot wrap.
    const std::uint64_t count = ReadU32(footer + 12);
    const std::uint64_t directoryOffset = ReadU64(footer + 16);
    const std::uint64_t containerSize = ReadU64(footer + 24);

    // Everything is compared against sizes already known to fit, so no sum
    // or product below can overflow.
    if (containerSize < kFooterSize || containerSize > image.size()) {
        return false;
    }
    const std::uint64_t directoryEnd = containerSize - kFooterSize;
    // The entries must fill exactly the bytes just before the footer. Dividing first keeps the
    // product from overflowing when count is huge.
    if (count > directoryEnd / kEntrySize || directoryOffset != directoryEnd - count * kEntrySize) {
        return false;
    }
    // Offsets in the directory are relative to this start, and every byte before it belongs to the
    // stub.
    const std::size_t start = image.size() - static_cast<std::size_t>(containerSize);
    const std::uint8_t* entry = image.data() + start + directoryOffset;

    std::set<std::string, std::less<>> names;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint64_t i = 0; i < count; ++i, entry += kEntrySize) {
        CBlock block;
        // Duplicate names are refused, since Find returns only the first match.
        if (!ReadName(entry, block.m_strName) || !names.insert(block.m_strName).second) {
            return false;
        }
        const std::uint64_t offset = ReadU64(entry + kNameFieldSize);
        const std::uint64_t size = ReadU64(entry + kNameFieldSize + 8);
        // A block must lie wholly before the directory. Subtracting instead of adding offset +
        // size avoids overflow.
        if (offset > directoryOffset || size > directoryOffset - offset) {
            return false;
        }
        // Empty blocks cover no bytes, so they are left out of the overlap check.
        if (size != 0) {
            ranges.emplace_back(offset, size);
        }
        block.m_bytes = image.subspan(start + static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
        m_blocks.push_back(std::move(block));
    }

    // Blocks must not share bytes: a container that claims they do was not
    // written by our writer.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        // After sorting by offset, each block must start at or after the end of the previous one.
        // With (0,10) then (8,4), 8 < 10 is refused, while (0,10) then (10,4) passes.
        if (ranges[i].first - ranges[i - 1].first < ranges[i - 1].second) {
            return false;
        }
    }
    // The stub size is set only after every check has passed.
    m_nStubSize = start;
    return true;
}

// This is a linear search, and an unknown name gives the same empty span as an empty block.
std::span<const std::uint8_t> CResourceContainer::Find(std::string_view name) const {
    for (const CBlock& block : m_blocks) {
        if (block.m_strName == name) {
            return block.m_bytes;
        }
    }
    return {};
}

std::vector<std::uint8_t> BuildResourceDirectory(std::span<const CResourceBlockSize> blocks) {
    // The footer stores the count in 32 bits.
    if (blocks.size() > UINT32_MAX) {
        throw CLogicError("too many resource blocks");
    }
    std::set<std::string_view> names;
    std::uint64_t directoryOffset = 0;
    for (const CResourceBlockSize& block : blocks) {
        const std::string& name = block.m_strName;
        // Mirrors what ReadName accepts: a non-empty name with no NUL inside.
        if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos) {
            throw CLogicError("resource block name must have 1 to 15 bytes and no NUL");
        }
        if (!names.insert(name).second) {
            throw CLogicError("resource block name given twice: " + name);
        }
        // The directory follows all the block bytes, so its offset is the sum of the sizes.
        directoryOffset += block.m_nSize;
    }

    std::vector<std::uint8_t> out;
    // Offsets are given in order and contiguously from 0, which passes Parse's overlap check.
    std::uint64_t offset = 0;
    for (const CResourceBlockSize& block : blocks) {
        std::uint8_t field[kNameFieldSize] = {};
        std::memcpy(field, block.m_strName.data(), block.m_strName.size());
        out.insert(out.end(), field, field + kNameFieldSize);
        WriteU64(out, offset);
        WriteU64(out, block.m_nSize);
        offset += block.m_nSize;
    }
    out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
    WriteU32(out, kVersion);
    WriteU32(out, static_cast<std::uint32_t>(blocks.size()));
    WriteU64(out, directoryOffset);
    // At this point out holds the directory and the footer except this last field. Adding 8 for
    // the field and the block bytes (directoryOffset) gives the whole container size.
    WriteU64(out, directoryOffset + out.size() + 8);  // the container size field itself is the last 8 bytes
    return out;
}

std::vector<std::uint8_t> BuildResourceContainer(std::span<const CResourceBlock> blocks) {
    std::vector<CResourceBlockSize> sizes;
    std::vector<std::uint8_t> out;
    for (const CResourceBlock& block : blocks) {
        sizes.push_back({block.m_strName, block.m_bytes.size()});
    }
    // The directory is built first, so a bad name throws before any bytes are copied.
    const std::vector<std::uint8_t> directory = BuildResourceDirectory(sizes);
    for (const CResourceBlock& block : blocks) {
        out.insert(out.end(), block.m_bytes.begin(), block.m_bytes.end());
    }
    out.insert(out.end(), directory.begin(), directory.end());
    return out;
}

// The image's existing bytes become the stub that Parse later measures.
void AppendResourceContainer(std::vector<std::uint8_t>& image, std::span<const CResourceBlock> blocks) {
    const std::vector<std::uint8_t> container = BuildResourceContainer(blocks);
    image.insert(image.end(), container.begin(), container.end());
}
