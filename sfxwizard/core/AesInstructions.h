#pragma once

#include <cstddef>
#include <cstdint>

// AES decryption (10 or 14 rounds) with the processor's own AES instructions (AES-NI on
// x86). Only this unit is compiled for them, function by function, so the
// program still runs on a processor without them: callers ask Available()
// first and otherwise use the lookup tables of CAesCipher.
namespace AesInstructions {

// The decryption round keys of the equivalent inverse cipher (rounds + 1 of
// them used), each in the byte order of the state (first byte first).
using RoundKeyBytes = std::uint8_t[15][16];

// Whether this processor has the instructions (asked once, then remembered).
[[nodiscard]] bool Available();

// `blocks` whole blocks; input and output may be the same buffer.
void DecryptEcb(const RoundKeyBytes& roundKeys, std::size_t rounds, const std::uint8_t* input, std::uint8_t* output,
                std::size_t blocks);

// CBC: `chain` is the ciphertext block before the first one (or the
// initialisation vector) and holds the last ciphertext block afterwards.
// Input and output may be the same buffer.
void DecryptCbc(const RoundKeyBytes& roundKeys, std::size_t rounds, std::uint8_t chain[16], const std::uint8_t* input,
                std::uint8_t* output, std::size_t blocks);

}  // namespace AesInstructions
