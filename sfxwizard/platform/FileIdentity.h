#pragma once

#include <cstddef>
#include <cstdint>

// Which file, folder or link a name leads to, whatever the name: two names
// with one identity are one thing on the disk (a hard link, or a name that
// the file system folds into another, as one that ignores case takes
// "Readme.TXT" for "readme.txt"). Linux: the device and inode numbers;
// Windows: the volume's serial number and the file's ID.
struct CFileIdentity {
    std::uint64_t m_nVolume = 0;
    std::uint64_t m_nFile = 0;
    // The upper half of a 128-bit file ID (ReFS); 0 where IDs have 64 bits.
    std::uint64_t m_nFileHigh = 0;

    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;

    // A hash for tables of identities (inode numbers are dense, volumes few).
    [[nodiscard]] std::size_t Hash() const {
        std::uint64_t mixed = (m_nFile ^ (m_nFileHigh * 0x9E3779B97F4A7C15ULL)) + m_nVolume * 0xC2B2AE3D27D4EB4FULL;
        mixed ^= mixed >> 29;
        mixed *= 0xBF58476D1CE4E5B9ULL;
        mixed ^= mixed >> 32;
        return static_cast<std::size_t>(mixed);
    }
};
