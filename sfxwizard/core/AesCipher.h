#pragma once

#include <cstdint>

// AES-128 decryption (FIPS-197) in ECB and CBC mode, table driven.
// Calling order: construct, SetKey, Decrypt as often as needed (CBC carries
// its chain block from one call to the next), destroy.
class CAesCipher {
public:
    enum Mode : int { ECB = 0, CBC = 1 };

    CAesCipher();
    virtual ~CAesCipher();

    CAesCipher(const CAesCipher&) = default;
    CAesCipher& operator=(const CAesCipher&) = default;

    // Only keyLength == 16 and blockLength == 16 are supported.
    void SetKey(const std::uint8_t* key, const std::uint8_t* chainBlock, int keyLength, int blockLength);

    // The AES-128 inverse cipher of one 16-byte block.
    void DecryptBlock(const std::uint8_t* input, std::uint8_t* output) const;

    // Decrypts count / 16 whole blocks; input and output may be the same buffer.
    void Decrypt(const std::uint8_t* input, std::uint8_t* output, std::uint32_t count, int mode);

private:
    std::uint32_t m_encryptRoundKeys[11][4];
    std::uint32_t m_decryptRoundKeys[11][4];
    int m_nKeyLength = 0;
    int m_nBlockLength = 0;
    int m_nRounds = 0;
    std::uint8_t m_chainBlock[16];
};
