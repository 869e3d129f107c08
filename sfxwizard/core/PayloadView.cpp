/*
 * Gives the plain payload bytes at any offset, decrypting AES-CBC blocks on demand. The
 * constructor checks the key length and that the plain size fits in the stored bytes, then sets
 * the key. Read checks the range, and for a plain payload returns the stored bytes directly.
 * Otherwise it decrypts the whole blocks the range touches into the caller's buffer and copies any
 * plain tail after them.
 */
#include "PayloadView.h"

#include <algorithm>


namespace {

constexpr std::size_t kBlock = 16;

}  // namespace

CPayloadView::CPayloadView(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> key,
                           std::span<const std::uint8_t, 16> initialChainBlock, std::size_t plainSize)
    : m_stored(stored), m_nSize(plainSize), m_cipher(std::in_place) {
    if (key.size() != 16 && key.size() != 32) {
        throw CLogicError("an AES key has 16 or 32 bytes");
    }
    if (plainSize > stored.size()) {
        throw CLogicError("a payload is no longer than its stored bytes");
    }
    m_cipher->SetKey(key.data(), initialChainBlock.data(), static_cast<int>(key.size()), static_cast<int>(kBlock));
    std::copy(initialChainBlock.begin(), initialChainBlock.end(), m_initialChainBlock);
}

std::span<const std::uint8_t> CPayloadView::Read(std::size_t offset, std::size_t count,
                                                 std::vector<std::uint8_t>& buffer) const {
    if (offset > m_nSize || count > m_nSize - offset) {
        throw CLogicError("read past the end of the payload");
    }
    if (!m_cipher) {
        return m_stored.subspan(offset, count);
    }

    // Decrypt the whole blocks that the range touches, from the block where
    // it starts; bytes behind the last whole block are stored plain.
    const std::size_t wholeEnd = m_stored.size() - m_stored.size() % kBlock;
    const std::size_t first = offset - offset % kBlock;
    const std::size_t end = offset + count;
    // Worked example: with 100 stored bytes (wholeEnd 96), offset 20 and count 70 give first 16
    // and end 90. Rounding up gives 96, so blocks 16..96 are decrypted into a span of 74.
    const std::size_t decryptEnd = std::min(wholeEnd, end + (kBlock - end % kBlock) % kBlock);
    const std::size_t span = end - first;
    // Decryption can run up to 15 bytes past end, to the next block boundary, so the buffer holds
    // span + 16.
    if (buffer.size() < span + kBlock) {
        buffer.resize(span + kBlock);
    }
    if (decryptEnd > first) {
        // In CBC each plain block is the decrypted block XORed with the ciphertext block before
        // it, so reading from `first` needs only that one stored block, or the initial chain block
        // at offset 0.
        const std::uint8_t* chain = first == 0 ? m_initialChainBlock : m_stored.data() + first - kBlock;
        m_cipher->DecryptChained(chain, m_stored.data() + first, buffer.data(), decryptEnd - first);
    }
    if (end > wholeEnd) {
        // When the range starts beyond wholeEnd, the max copies from first rather than wholeEnd.
        // Example: a read of 96..100 copies four plain bytes.
        const std::size_t plainStart = std::max(first, wholeEnd);
        std::copy(m_stored.begin() + static_cast<std::ptrdiff_t>(plainStart),
                  m_stored.begin() + static_cast<std::ptrdiff_t>(end),
                  buffer.begin() + static_cast<std::ptrdiff_t>(plainStart - first));
    }
    // Drops the bytes between the block boundary and the offset that was asked for.
    return std::span<const std::uint8_t>(buffer).subspan(offset - first, count);
}
