#pragma once

#include <cstddef>
#include <cstdint>

// AES-128 decryption (FIPS-197) in ECB and CBC mode, table driven.
// Calling order: construct, SetKey, Decrypt as often as needed (CBC carries
// its chain block from one call to the next), destroy. The destructor wipes
// the round keys and the chain block.
class CAesCipher {
public:
    enum Mode : int { ECB = 0, CBC = 1 };

    CAesCipher() = default;
    virtual ~CAesCipher();

    CAesCipher(const CAesCipher&) = default;
    CAesCipher& operator=(const CAesCipher&) = default;

    // Expands the key into both round-key sets and takes 16 bytes of
    // chainBlock as the CBC chain block. Only keyLength == 16 and
    // blockLength == 16 are supported; both pointers must cover 16 bytes.
    void SetKey(const std::uint8_t* key, const std::uint8_t* chainBlock, int keyLength, int blockLength);

    // The AES-128 inverse cipher of one 16-byte block; input and output may
    // be the same block.
    void DecryptBlock(const std::uint8_t* input, std::uint8_t* output) const;

    // Decrypts count / 16 whole blocks; bytes behind the last whole block are
    // neither read nor written. Input and output may be the same buffer.
    // Mode CBC chains; any other mode decrypts each block on its own (ECB).
    void Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t count, int mode);

private:
    void DecryptWords(const std::uint32_t input[4], std::uint32_t output[4]) const;

    std::uint32_t m_encryptRoundKeys[11][4] = {};
    std::uint32_t m_decryptRoundKeys[11][4] = {};
    int m_nKeyLength = 0;
    int m_nBlockLength = 0;
    int m_nRounds = 0;
    std::uint8_t m_chainBlock[16] = {};
};
