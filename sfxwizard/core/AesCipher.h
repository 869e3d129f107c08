#pragma once

#include <cstddef>
#include <cstdint>

// AES decryption (FIPS-197) with 128-bit keys (the legacy format) and
// 256-bit keys (the authenticated format), in ECB and CBC mode: with the processor's
// AES instructions where it has them (chosen at run time), otherwise with
// lookup tables. Calling order: construct, SetKey, Decrypt as often as
// needed (CBC carries its chain block from one call to the next), destroy.
// The destructor wipes the round keys and the chain block.
class CAesCipher {
public:
    enum Mode : int { ECB = 0, CBC = 1 };

    // The code that does the block work. Both give the same bytes.
    enum class EEngine { Tables, AesInstructions };

    CAesCipher() = default;
    virtual ~CAesCipher();

    CAesCipher(const CAesCipher&) = default;
    CAesCipher& operator=(const CAesCipher&) = default;

    // Expands the key into both round-key sets and takes 16 bytes of
    // chainBlock as the CBC chain block. keyLength is 16 (AES-128, 10
    // rounds) or 32 (AES-256, 14 rounds); blockLength is 16. `key` covers
    // keyLength bytes, chainBlock 16.
    void SetKey(const std::uint8_t* key, const std::uint8_t* chainBlock, int keyLength, int blockLength);

    // The AES inverse cipher of one 16-byte block; input and output may
    // be the same block.
    void DecryptBlock(const std::uint8_t* input, std::uint8_t* output) const;

    // Decrypts count / 16 whole blocks; bytes behind the last whole block are
    // neither read nor written. Input and output may be the same buffer.
    // Mode CBC chains; any other mode decrypts each block on its own (ECB).
    void Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t count, int mode);

    // CBC over count / 16 whole blocks that follow the ciphertext block
    // `chainBlock` (or the initialisation vector, for the first block of a
    // stream), leaving the cipher's own chain block alone: any whole-block
    // part of a CBC stream can be decrypted this way, in any order.
    void DecryptChained(const std::uint8_t* chainBlock, const std::uint8_t* input, std::uint8_t* output,
                        std::size_t count) const;

    // Whether this processor has AES instructions; a new cipher uses them then.
    [[nodiscard]] static bool HasAesInstructions();
    [[nodiscard]] EEngine GetEngine() const { return m_eEngine; }
    // Chooses the engine (for comparing them); AesInstructions only where
    // the processor has them. False, with nothing changed, otherwise.
    bool SetEngine(EEngine engine);

private:
    void DecryptWords(const std::uint32_t input[4], std::uint32_t output[4]) const;
    void DecryptWithTables(std::uint8_t* chain, const std::uint8_t* input, std::uint8_t* output,
                           std::size_t blocks) const;
    void DecryptWithInstructions(std::uint8_t* chain, const std::uint8_t* input, std::uint8_t* output,
                                 std::size_t blocks) const;

    static constexpr std::size_t kMaxRounds = 14;
    std::uint32_t m_encryptRoundKeys[kMaxRounds + 1][4] = {};
    std::uint32_t m_decryptRoundKeys[kMaxRounds + 1][4] = {};
    int m_nKeyLength = 0;
    int m_nBlockLength = 0;
    int m_nRounds = 0;
    std::uint8_t m_chainBlock[16] = {};
    EEngine m_eEngine = HasAesInstructions() ? EEngine::AesInstructions : EEngine::Tables;
};
