#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "AesCipher.h"
#include "TextException.h"

// The plain bytes of the payload, read at any offset: the stored bytes
// themselves, or, for a password-protected payload, the stored bytes
// decrypted on demand. CBC decryption of a block needs only the ciphertext
// block before it, so any part of the payload is decrypted straight from
// the read-only mapping, and nothing the size of the payload is ever copied.
class CPayloadView {
public:
    CPayloadView() = default;
    // Plain bytes, read in place.
    explicit CPayloadView(std::span<const std::uint8_t> plain) : m_stored(plain) {}
    // A payload of `plainSize` bytes whose whole 16-byte blocks are
    // AES-CBC encrypted under `key` (16 bytes: AES-128, 32: AES-256) from
    // `initialChainBlock`; a final part of fewer than 16 bytes is stored
    // plain. The stored bytes may run on past plainSize (the padding of the
    // authenticated format), never fall short of it (CLogicError).
    CPayloadView(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t, 16> initialChainBlock, std::size_t plainSize);

    [[nodiscard]] std::size_t size() const { return m_nSize; }
    [[nodiscard]] bool empty() const { return m_nSize == 0; }
    [[nodiscard]] bool IsEncrypted() const { return m_cipher.has_value(); }

    // The plain bytes [offset, offset + count), which must lie within the
    // payload (CLogicError otherwise). A plain payload gives a part of
    // the stored bytes and leaves `buffer` alone; an encrypted one decrypts
    // into `buffer` (grown as needed) and gives a part of it, valid until the
    // buffer is used again.
    std::span<const std::uint8_t> Read(std::size_t offset, std::size_t count, std::vector<std::uint8_t>& buffer) const;

    // The cipher of an encrypted payload, for comparing its engines.
    CAesCipher* Cipher() { return m_cipher ? &*m_cipher : nullptr; }

private:
    std::span<const std::uint8_t> m_stored;
    std::size_t m_nSize = m_stored.size();
    std::optional<CAesCipher> m_cipher;
    std::uint8_t m_initialChainBlock[16] = {};
};
