/*
 * Gathers bytes for a file descriptor in a buffer of up to 1 MiB and hands them to write() in
 * large pieces. It loops until each piece is written in full and retries after EINTR.
 */
#include "BufferedFileSink.h"

#include <unistd.h>

#include <cerrno>

#include "PackErrors.h"

namespace {
constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;
}  // namespace

CBufferedFileSink::CBufferedFileSink(int fd, std::string name) : m_nFd(fd), m_strName(std::move(name)) {
    m_buffer.reserve(kWriteBufferSize);
}

void CBufferedFileSink::Write(std::span<const std::uint8_t> bytes) {
    m_nSize += bytes.size();
    // Bytes that do not fit flush the buffer first. A piece of 1 MiB or more then goes straight
    // out; a smaller one starts the new buffer. For example, 600 KiB arriving after 600 KiB are
    // buffered starts a new buffer.
    if (bytes.size() > kWriteBufferSize - m_buffer.size()) {
        Flush();
        if (bytes.size() >= kWriteBufferSize) {
            WriteOut(bytes);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void CBufferedFileSink::Flush() {
    WriteOut(m_buffer);
    m_buffer.clear();
}

void CBufferedFileSink::WriteOut(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(m_nFd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            throw CPackError(SystemErrorText("cannot write '" + m_strName + "'", errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}
