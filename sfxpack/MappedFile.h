#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A regular file mapped into memory, so that a payload of any size is read
// without a copy. A writable mapping is private: changes (the payload's
// encryption) never reach the file. Throws CPackError when the file cannot
// be opened or mapped, or is not a regular file; messages name the file as
// `what` ("stub", "source").
class CMappedFile {
public:
    enum class EAccess { ReadOnly, CopyOnWrite };

    CMappedFile(const std::string& path, const std::string& what, EAccess access);
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    ~CMappedFile();

    [[nodiscard]] std::span<const std::uint8_t> GetBytes() const { return {m_pBytes, m_nSize}; }
    // Only for a CopyOnWrite mapping.
    [[nodiscard]] std::span<std::uint8_t> GetWritableBytes() { return {m_pBytes, m_nSize}; }

private:
    std::uint8_t* m_pBytes = nullptr;
    std::size_t m_nSize = 0;
};
