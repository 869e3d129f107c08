#include "AesCipher.h"

#include <array>
#include <cstddef>

#include "AesInstructions.h"
#include "SecureZero.h"

// The decryption follows the equivalent inverse cipher of FIPS-197 (section
// 5.3.5): with InvMixColumns folded into the decryption round keys, one round
// is four lookups per column in tables that combine the inverse S-box with
// InvMixColumns. All tables are computed from the field arithmetic, so their
// values follow from the standard by construction: at compile time for the
// checks below, and when the program starts for the tables themselves, which
// thus take no room in the file.

namespace {

using Word = std::uint32_t;
using ByteTable = std::array<std::uint8_t, 256>;
using WordTable = std::array<Word, 256>;

// Multiplication in GF(2^8) modulo the AES polynomial x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t FieldMultiply(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned x = a;
    for (unsigned y = b; y != 0; y >>= 1) {
        if ((y & 1u) != 0) {
            product ^= x;
        }
        x <<= 1;
        if ((x & 0x100u) != 0) {
            x ^= 0x11Bu;
        }
    }
    return static_cast<std::uint8_t>(product);
}

// The multiplicative inverse as x^254; 0 maps to 0.
constexpr std::uint8_t FieldInverse(std::uint8_t x) {
    std::uint8_t result = 1;
    std::uint8_t power = x;
    for (unsigned exponent = 254; exponent != 0; exponent >>= 1) {
        if ((exponent & 1u) != 0) {
            result = FieldMultiply(result, power);
        }
        power = FieldMultiply(power, power);
    }
    return x == 0 ? std::uint8_t{0} : result;
}

constexpr std::uint8_t RotateByteLeft(std::uint8_t x, unsigned n) {
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr ByteTable MakeSBox() {
    ByteTable box{};
    for (unsigned i = 0; i < 256; ++i) {
        const std::uint8_t b = FieldInverse(static_cast<std::uint8_t>(i));
        box[i] = static_cast<std::uint8_t>(b ^ RotateByteLeft(b, 1) ^ RotateByteLeft(b, 2) ^ RotateByteLeft(b, 3) ^
                                           RotateByteLeft(b, 4) ^ 0x63u);
    }
    return box;
}

constexpr ByteTable MakeInverseSBox(const ByteTable& box) {
    ByteTable inverse{};
    for (unsigned i = 0; i < 256; ++i) {
        inverse[box[i]] = static_cast<std::uint8_t>(i);
    }
    return inverse;
}

constexpr Word MakeWord(unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
    return (Word{b0} << 24) | (Word{b1} << 16) | (Word{b2} << 8) | Word{b3};
}

constexpr Word RotateWordRight(Word w, unsigned n) { return (w >> n) | (w << (32 - n)); }

// g_inverseRoundTables[k][x] is the InvMixColumns column of the inverse S-box
// value of x placed in row k, rotated accordingly.
constexpr std::array<WordTable, 4> MakeInverseRoundTables(const ByteTable& inverseBox) {
    std::array<WordTable, 4> tables{};
    for (unsigned i = 0; i < 256; ++i) {
        const std::uint8_t s = inverseBox[i];
        const Word column = MakeWord(FieldMultiply(s, 0x0E), FieldMultiply(s, 0x09), FieldMultiply(s, 0x0D),
                                     FieldMultiply(s, 0x0B));
        for (unsigned k = 0; k < 4; ++k) {
            tables[k][i] = k == 0 ? column : RotateWordRight(column, 8 * k);
        }
    }
    return tables;
}

static_assert(MakeSBox()[0x00] == 0x63 && MakeSBox()[0x53] == 0xED && MakeSBox()[0xFF] == 0x16);
static_assert(MakeInverseSBox(MakeSBox())[0x00] == 0x52 && MakeInverseSBox(MakeSBox())[0xFF] == 0x7D);

struct SAesTables {
    SAesTables() noexcept;  // not constexpr: filled at run time

    ByteTable m_sBox;
    ByteTable m_inverseSBox;
    std::array<WordTable, 4> m_inverseRound;
};

SAesTables::SAesTables() noexcept
    : m_sBox(MakeSBox()),
      m_inverseSBox(MakeInverseSBox(m_sBox)),
      m_inverseRound(MakeInverseRoundTables(m_inverseSBox)) {}

// Filled before main; no cipher is used while the program's objects are
// still being set up.
const SAesTables g_tables;
const ByteTable& g_sBox = g_tables.m_sBox;
const ByteTable& g_inverseSBox = g_tables.m_inverseSBox;
const std::array<WordTable, 4>& g_inverseRoundTables = g_tables.m_inverseRound;

constexpr std::array<Word, 10> kRoundConstants = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                                  0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

constexpr std::uint8_t ByteOf(Word w, unsigned shift) { return static_cast<std::uint8_t>(w >> shift); }

Word SubWord(Word w) {
    return MakeWord(g_sBox[ByteOf(w, 24)], g_sBox[ByteOf(w, 16)], g_sBox[ByteOf(w, 8)], g_sBox[ByteOf(w, 0)]);
}

// InvMixColumns of one column: passing each byte through the S-box first
// cancels the inverse S-box inside the round tables.
Word InverseMixColumn(Word w) {
    return g_inverseRoundTables[0][g_sBox[ByteOf(w, 24)]] ^ g_inverseRoundTables[1][g_sBox[ByteOf(w, 16)]] ^
           g_inverseRoundTables[2][g_sBox[ByteOf(w, 8)]] ^ g_inverseRoundTables[3][g_sBox[ByteOf(w, 0)]];
}

Word LoadWord(const std::uint8_t* bytes) { return MakeWord(bytes[0], bytes[1], bytes[2], bytes[3]); }

void StoreWord(Word w, std::uint8_t* bytes) {
    bytes[0] = ByteOf(w, 24);
    bytes[1] = ByteOf(w, 16);
    bytes[2] = ByteOf(w, 8);
    bytes[3] = ByteOf(w, 0);
}

void LoadBlock(const std::uint8_t* bytes, Word block[4]) {
    for (std::size_t i = 0; i < 4; ++i) {
        block[i] = LoadWord(bytes + 4 * i);
    }
}

void StoreBlock(const Word block[4], std::uint8_t* bytes) {
    for (std::size_t i = 0; i < 4; ++i) {
        StoreWord(block[i], bytes + 4 * i);
    }
}

// One middle round of the equivalent inverse cipher for the column that
// starts in state word `column`: InvShiftRows picks row r from word column - r.
inline Word InverseRoundColumn(const Word state[4], std::size_t column, Word roundKey) {
    return g_inverseRoundTables[0][ByteOf(state[column], 24)] ^
           g_inverseRoundTables[1][ByteOf(state[(column + 3) % 4], 16)] ^
           g_inverseRoundTables[2][ByteOf(state[(column + 2) % 4], 8)] ^
           g_inverseRoundTables[3][ByteOf(state[(column + 1) % 4], 0)] ^ roundKey;
}

// The last round has no InvMixColumns: only the inverse S-box.
inline Word InverseFinalColumn(const Word state[4], std::size_t column, Word roundKey) {
    return MakeWord(g_inverseSBox[ByteOf(state[column], 24)], g_inverseSBox[ByteOf(state[(column + 3) % 4], 16)],
                    g_inverseSBox[ByteOf(state[(column + 2) % 4], 8)],
                    g_inverseSBox[ByteOf(state[(column + 1) % 4], 0)]) ^
           roundKey;
}

}  // namespace

CAesCipher::~CAesCipher() {
    SecureZero(m_encryptRoundKeys, sizeof m_encryptRoundKeys);
    SecureZero(m_decryptRoundKeys, sizeof m_decryptRoundKeys);
    SecureZero(m_chainBlock, sizeof m_chainBlock);
}

void CAesCipher::SetKey(const std::uint8_t* key, const std::uint8_t* chainBlock, int keyLength, int blockLength) {
    m_nKeyLength = keyLength == 32 ? 32 : 16;
    m_nBlockLength = blockLength;
    // Key expansion, FIPS-197 section 5.2: Nk = 4 and Nr = 10, or Nk = 8 and
    // Nr = 14, where every fourth word of a group of eight also passes the
    // S-box.
    const std::size_t nk = static_cast<std::size_t>(m_nKeyLength) / 4;
    const std::size_t rounds = nk + 6;
    m_nRounds = static_cast<int>(rounds);
    Word* w = &m_encryptRoundKeys[0][0];
    for (std::size_t i = 0; i < nk; ++i) {
        w[i] = LoadWord(key + 4 * i);
    }
    for (std::size_t i = nk; i < 4 * (rounds + 1); ++i) {
        Word temp = w[i - 1];
        if (i % nk == 0) {
            temp = SubWord((temp << 8) | (temp >> 24)) ^ kRoundConstants[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    // Decryption round keys of the equivalent inverse cipher: reverse order,
    // InvMixColumns on all but the first and the last.
    for (std::size_t round = 0; round <= rounds; ++round) {
        for (std::size_t column = 0; column < 4; ++column) {
            const Word word = m_encryptRoundKeys[rounds - round][column];
            m_decryptRoundKeys[round][column] = (round == 0 || round == rounds) ? word : InverseMixColumn(word);
        }
    }

    for (std::size_t i = 0; i < 16; ++i) {
        m_chainBlock[i] = chainBlock[i];
    }
}

namespace {

// The states must live in registers, not in arrays in memory: the loops over
// blocks and columns are unrolled in full at every optimisation level (the
// loop over the rounds, 10 or 14, works on the same registers each time).
#define SFX_UNROLLED _Pragma("GCC unroll 16")

// Decrypts N independent blocks at once with the equivalent inverse cipher.
// Interleaving them lets the processor overlap the table lookups of one
// block with those of the other: within one block, every round waits for
// the previous one.
template <std::size_t N>
void DecryptInterleaved(const Word (&roundKeys)[15][4], std::size_t rounds, Word (&state)[N][4]) {
    SFX_UNROLLED for (std::size_t n = 0; n < N; ++n) {
        SFX_UNROLLED for (std::size_t column = 0; column < 4; ++column) {
            state[n][column] ^= roundKeys[0][column];
        }
    }
    for (std::size_t round = 1; round < rounds; ++round) {
        const Word* roundKey = roundKeys[round];
        SFX_UNROLLED for (std::size_t n = 0; n < N; ++n) {
            const Word next[4] = {InverseRoundColumn(state[n], 0, roundKey[0]),
                                  InverseRoundColumn(state[n], 1, roundKey[1]),
                                  InverseRoundColumn(state[n], 2, roundKey[2]),
                                  InverseRoundColumn(state[n], 3, roundKey[3])};
            SFX_UNROLLED for (std::size_t column = 0; column < 4; ++column) {
                state[n][column] = next[column];
            }
        }
    }
    const Word* lastKey = roundKeys[rounds];
    SFX_UNROLLED for (std::size_t n = 0; n < N; ++n) {
        const Word result[4] = {InverseFinalColumn(state[n], 0, lastKey[0]), InverseFinalColumn(state[n], 1, lastKey[1]),
                                InverseFinalColumn(state[n], 2, lastKey[2]), InverseFinalColumn(state[n], 3, lastKey[3])};
        SFX_UNROLLED for (std::size_t column = 0; column < 4; ++column) {
            state[n][column] = result[column];
        }
    }
}

// Four blocks in flight: measured fastest here (one block: 235 MB/s, two:
// 300 MB/s, four: 400 MB/s), as the lookups of four rounds overlap. A build
// that weighs size over this speed asks for fewer (each lane is about 3 KiB
// of code).
#ifndef SFX_AES_TABLE_LANES
#define SFX_AES_TABLE_LANES 4
#endif
constexpr std::size_t kTableLanes = SFX_AES_TABLE_LANES;

}  // namespace

void CAesCipher::DecryptWords(const std::uint32_t input[4], std::uint32_t output[4]) const {
    Word state[1][4] = {{input[0], input[1], input[2], input[3]}};
    DecryptInterleaved(m_decryptRoundKeys, static_cast<std::size_t>(m_nRounds), state);
    for (std::size_t column = 0; column < 4; ++column) {
        output[column] = state[0][column];
    }
}

void CAesCipher::DecryptBlock(const std::uint8_t* input, std::uint8_t* output) const {
    Word block[4];
    LoadBlock(input, block);
    DecryptWords(block, block);
    StoreBlock(block, output);
}

// `chain` null: ECB. Otherwise CBC from the block at `chain`, which then
// holds the last ciphertext block. Every ciphertext block is read in full
// before its plaintext is written, so decrypting in place needs nothing
// more than local blocks.
void CAesCipher::DecryptWithTables(std::uint8_t* chain, const std::uint8_t* input, std::uint8_t* output,
                                   std::size_t blocks) const {
    Word previous[4] = {};
    if (chain != nullptr) {
        LoadBlock(chain, previous);
    }
    std::size_t i = 0;
    for (; blocks - i >= kTableLanes; i += kTableLanes) {
        Word ciphertext[kTableLanes][4];
        Word state[kTableLanes][4];
        for (std::size_t lane = 0; lane < kTableLanes; ++lane) {
            LoadBlock(input + 16 * (i + lane), ciphertext[lane]);
            LoadBlock(input + 16 * (i + lane), state[lane]);
        }
        DecryptInterleaved(m_decryptRoundKeys, static_cast<std::size_t>(m_nRounds), state);
        for (std::size_t lane = 0; lane < kTableLanes; ++lane) {
            if (chain != nullptr) {
                const Word* before = lane == 0 ? previous : ciphertext[lane - 1];
                for (std::size_t column = 0; column < 4; ++column) {
                    state[lane][column] ^= before[column];
                }
            }
            StoreBlock(state[lane], output + 16 * (i + lane));
        }
        for (std::size_t column = 0; column < 4; ++column) {
            previous[column] = ciphertext[kTableLanes - 1][column];
        }
    }
    for (; i < blocks; ++i) {
        Word ciphertext[4];
        Word state[1][4];
        LoadBlock(input + 16 * i, ciphertext);
        LoadBlock(input + 16 * i, state[0]);
        DecryptInterleaved(m_decryptRoundKeys, static_cast<std::size_t>(m_nRounds), state);
        for (std::size_t column = 0; column < 4; ++column) {
            if (chain != nullptr) {
                state[0][column] ^= previous[column];
            }
            previous[column] = ciphertext[column];
        }
        StoreBlock(state[0], output + 16 * i);
    }
    if (chain != nullptr) {
        StoreBlock(previous, chain);
    }
}

void CAesCipher::DecryptWithInstructions(std::uint8_t* chain, const std::uint8_t* input, std::uint8_t* output,
                                         std::size_t blocks) const {
    AesInstructions::RoundKeyBytes roundKeys;
    const auto rounds = static_cast<std::size_t>(m_nRounds);
    for (std::size_t round = 0; round <= rounds; ++round) {
        StoreBlock(m_decryptRoundKeys[round], roundKeys[round]);
    }
    if (chain == nullptr) {
        AesInstructions::DecryptEcb(roundKeys, rounds, input, output, blocks);
    } else {
        AesInstructions::DecryptCbc(roundKeys, rounds, chain, input, output, blocks);
    }
    SecureZero(roundKeys, sizeof roundKeys);
}

void CAesCipher::Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t count, int mode) {
    std::uint8_t* chain = mode == CBC ? m_chainBlock : nullptr;
    if (m_eEngine == EEngine::AesInstructions) {
        DecryptWithInstructions(chain, input, output, count / 16);
    } else {
        DecryptWithTables(chain, input, output, count / 16);
    }
}

void CAesCipher::DecryptChained(const std::uint8_t* chainBlock, const std::uint8_t* input, std::uint8_t* output,
                                std::size_t count) const {
    std::uint8_t chain[16];
    for (std::size_t i = 0; i < 16; ++i) {
        chain[i] = chainBlock[i];
    }
    if (m_eEngine == EEngine::AesInstructions) {
        DecryptWithInstructions(chain, input, output, count / 16);
    } else {
        DecryptWithTables(chain, input, output, count / 16);
    }
}

bool CAesCipher::HasAesInstructions() { return AesInstructions::Available(); }

bool CAesCipher::SetEngine(EEngine engine) {
    if (engine == EEngine::AesInstructions && !HasAesInstructions()) {
        return false;
    }
    m_eEngine = engine;
    return true;
}
