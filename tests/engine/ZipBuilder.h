#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Raw deflate (no zlib header) at zip's default level, as ZIP entries hold it.
inline std::vector<std::uint8_t> RawDeflate(std::span<const std::uint8_t> data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Writes small ZIP archives (stored, or deflated on request) in memory, entry by entry, so that a test
// can say exactly what an archive holds: directories, links, Unix modes,
// hostile names, a wrong CRC.
class CZipBuilder {
public:
    static constexpr std::uint32_t kUnixFile = 0100000;
    static constexpr std::uint32_t kUnixDirectory = 0040000;
    static constexpr std::uint32_t kUnixLink = 0120000;
    static constexpr std::uint32_t kDosReadOnly = 0x01;
    static constexpr std::uint32_t kDosDirectory = 0x10;

    struct CEntry {
        std::string m_strName;
        std::string m_strData;
        std::uint32_t m_nUnixMode = 0;  // type and permission bits; 0: made on MS-DOS
        std::uint32_t m_nDosAttributes = 0;
        bool m_bBadCrc = false;
        bool m_bDeflated = false;
        // Forged records: added to the recorded uncompressed size (in both
        // headers alike), and bytes cut from the end of the stored data.
        std::int64_t m_nSizeDelta = 0;
        std::size_t m_nDataCut = 0;
    };

    CZipBuilder& File(std::string name, std::string data, std::uint32_t unixPermissions = 0644) {
        m_entries.push_back({std::move(name), std::move(data), kUnixFile | unixPermissions, 0, false});
        return *this;
    }
    CZipBuilder& DeflatedFile(std::string name, std::string data, bool badCrc = false) {
        m_entries.push_back({std::move(name), std::move(data), kUnixFile | 0644, 0, badCrc, true});
        return *this;
    }
    CZipBuilder& Directory(std::string name) {
        m_entries.push_back({std::move(name), "", kUnixDirectory | 0755, kDosDirectory, false});
        return *this;
    }
    CZipBuilder& Link(std::string name, std::string target) {
        m_entries.push_back({std::move(name), std::move(target), kUnixLink | 0777, 0, false});
        return *this;
    }
    CZipBuilder& Add(CEntry entry) {
        m_entries.push_back(std::move(entry));
        return *this;
    }

    [[nodiscard]] std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> out;
        std::vector<std::uint8_t> directory;
        for (const CEntry& entry : m_entries) {
            const auto offset = static_cast<std::uint32_t>(out.size());
            std::uint32_t crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(entry.m_strData.data()), static_cast<uInt>(entry.m_strData.size())));
            if (entry.m_bBadCrc) {
                crc ^= 0x5a5a5a5a;
            }
            const auto size =
                static_cast<std::uint32_t>(static_cast<std::int64_t>(entry.m_strData.size()) + entry.m_nSizeDelta);
            const auto* plain = reinterpret_cast<const std::uint8_t*>(entry.m_strData.data());
            std::vector<std::uint8_t> data = entry.m_bDeflated
                                                 ? RawDeflate(std::span(plain, entry.m_strData.size()))
                                                 : std::vector<std::uint8_t>(plain, plain + entry.m_strData.size());
            data.resize(data.size() - std::min(entry.m_nDataCut, data.size()));
            const auto dataSize = static_cast<std::uint32_t>(data.size());
            const std::uint16_t method = entry.m_bDeflated ? 8 : 0;
            const auto nameLength = static_cast<std::uint16_t>(entry.m_strName.size());
            const std::uint16_t madeBy = entry.m_nUnixMode != 0 ? (3 << 8) | 20 : 20;

            Put32(out, 0x04034b50);
            Put16(out, 20);
            Put16(out, 0x0800);  // UTF-8 names
            Put16(out, method);
            Put16(out, kDosTime);
            Put16(out, kDosDate);
            Put32(out, crc);
            Put32(out, dataSize);
            Put32(out, size);
            Put16(out, nameLength);
            Put16(out, 0);
            out.insert(out.end(), entry.m_strName.begin(), entry.m_strName.end());
            out.insert(out.end(), data.begin(), data.end());

            Put32(directory, 0x02014b50);
            Put16(directory, madeBy);
            Put16(directory, 20);
            Put16(directory, 0x0800);
            Put16(directory, method);
            Put16(directory, kDosTime);
            Put16(directory, kDosDate);
            Put32(directory, crc);
            Put32(directory, dataSize);
            Put32(directory, size);
            Put16(directory, nameLength);
            Put16(directory, 0);  // extra
            Put16(directory, 0);  // comment
            Put16(directory, 0);  // disk
            Put16(directory, 0);  // internal attributes
            Put32(directory, (entry.m_nUnixMode << 16) | entry.m_nDosAttributes);
            Put32(directory, offset);
            directory.insert(directory.end(), entry.m_strName.begin(), entry.m_strName.end());
        }
        const auto directoryOffset = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), directory.begin(), directory.end());
        Put32(out, 0x06054b50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, static_cast<std::uint16_t>(m_entries.size()));
        Put16(out, static_cast<std::uint16_t>(m_entries.size()));
        Put32(out, static_cast<std::uint32_t>(directory.size()));
        Put32(out, directoryOffset);
        Put16(out, 0);
        return out;
    }

    // 2021-06-15 12:30:00, local time.
    static constexpr std::uint16_t kDosTime = (12 << 11) | (30 << 5);
    static constexpr std::uint16_t kDosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;

private:
    static void Put16(std::vector<std::uint8_t>& out, unsigned value) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        Put16(out, value & 0xffff);
        Put16(out, value >> 16);
    }

    std::vector<CEntry> m_entries;
};

// Damage done to one deflated entry of a built archive, found by its name
// (which must not occur earlier in the archive): a block type that deflate
// does not have at the start of its data, or a local header whose method
// disagrees with the central directory.
enum class EEntryDamage { Data, LocalHeader };

inline void DamageEntry(std::vector<std::uint8_t>& zip, const std::string& name, EEntryDamage damage) {
    const auto at = std::search(zip.begin(), zip.end(), name.begin(), name.end());
    constexpr std::ptrdiff_t kLocalHeaderSize = 30;
    if (at == zip.end() || at - zip.begin() < kLocalHeaderSize) {
        throw std::invalid_argument("no entry " + name);
    }
    if (damage == EEntryDamage::Data) {
        *(at + static_cast<std::ptrdiff_t>(name.size())) = 0xff;
    } else {
        *(at - kLocalHeaderSize + 8) = 99;
    }
}
