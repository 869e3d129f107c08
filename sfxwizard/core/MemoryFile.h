#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A read-only file over bytes that it does not own: the embedded resources
// are read through it without copying them.
class CMemoryFile {
public:
    CMemoryFile() = default;

    void Attach(std::span<const std::uint8_t> bytes) {
        m_bytes = bytes;
        m_nPosition = 0;
    }
    void Detach() { Attach({}); }

    [[nodiscard]] bool IsAttached() const { return m_bytes.data() != nullptr; }
    [[nodiscard]] std::size_t GetLength() const { return m_bytes.size(); }
    [[nodiscard]] std::size_t GetPosition() const { return m_nPosition; }
    [[nodiscard]] std::span<const std::uint8_t> GetBytes() const { return m_bytes; }

    void SeekToBegin() { m_nPosition = 0; }

    // Copies up to `count` bytes from the current position; returns how many.
    std::size_t Read(void* target, std::size_t count) {
        const std::size_t available = m_bytes.size() - m_nPosition;
        const std::size_t n = count < available ? count : available;
        if (n != 0) {
            std::memcpy(target, m_bytes.data() + m_nPosition, n);
        }
        m_nPosition += n;
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_nPosition = 0;
};
