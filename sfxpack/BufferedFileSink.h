#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ByteSink.h"

// Writes to an open file descriptor, gathering small writes into large ones.
// Messages name the file as `name`. Flush before the file is used in any
// other way (renamed, mapped, synced).
class CBufferedFileSink : public CByteSink {
public:
    CBufferedFileSink(int fd, std::string name);

    void Write(std::span<const std::uint8_t> bytes) override;
    void Flush();

    [[nodiscard]] std::uint64_t GetSize() const { return m_nSize; }

private:
    void WriteOut(std::span<const std::uint8_t> bytes);

    int m_nFd;
    std::string m_strName;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_nSize = 0;
};
