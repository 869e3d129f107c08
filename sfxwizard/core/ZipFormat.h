#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// On-disk records of the PKWARE ZIP format: signatures, fixed record sizes,
// sentinels and extra-field tags, and little-endian field access.
namespace ZipFormat {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kMaxCommentLength = 0xffff;

inline constexpr std::uint16_t kMax16 = 0xffff;
inline constexpr std::uint32_t kMax32 = 0xffffffff;
inline constexpr std::uint64_t kMax64 = 0xffffffffffffffff;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

inline constexpr std::uint16_t kExtraZip64 = 0x0001;
inline constexpr std::uint16_t kExtraTimestamp = 0x5455;
inline constexpr std::uint16_t kExtraUnicodePath = 0x7075;

// High byte of "version made by".
inline constexpr std::uint8_t kHostFat = 0;
inline constexpr std::uint8_t kHostUnix = 3;

// External attributes: MS-DOS bits in the low byte, a Unix st_mode in the
// high 16 bits for entries made on Unix.
inline constexpr std::uint32_t kDosReadOnly = 0x01;
inline constexpr std::uint32_t kDosDirectory = 0x10;
inline constexpr std::uint32_t kUnixTypeMask = 0170000;
inline constexpr std::uint32_t kUnixDirectory = 0040000;
inline constexpr std::uint32_t kUnixSymlink = 0120000;
inline constexpr std::uint32_t kUnixPermissionMask = 0777;

// Callers check bounds before reading.
inline std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(Read16(bytes, offset)) |
           (static_cast<std::uint32_t>(Read16(bytes, offset + 2)) << 16);
}

inline std::uint64_t Read64(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(Read32(bytes, offset)) |
           (static_cast<std::uint64_t>(Read32(bytes, offset + 4)) << 32);
}

}  // namespace ZipFormat
