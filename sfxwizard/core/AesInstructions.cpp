#include "AesInstructions.h"

#include <atomic>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SFX_HAVE_AES_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace AesInstructions {

#ifdef SFX_HAVE_AES_INSTRUCTIONS

namespace {

// Eight independent blocks are in flight at once: an AESDEC takes several
// cycles to deliver its result but a new one can start every cycle, and the
// blocks of ECB, and of CBC decryption, do not depend on each other.
constexpr std::size_t kLanes = 8;

#define SFX_AES_TARGET __attribute__((target("aes,sse2")))
// The lanes must live in registers, not in an array in memory: the loops
// over them are unrolled in full at every optimisation level.
#define SFX_UNROLLED _Pragma("GCC unroll 16")

struct SRoundKeys {
    __m128i m_keys[15];
    std::size_t m_nRounds;
};

SFX_AES_TARGET SRoundKeys LoadRoundKeys(const RoundKeyBytes& roundKeys, std::size_t rounds) {
    SRoundKeys keys;
    keys.m_nRounds = rounds;
    for (std::size_t i = 0; i <= rounds; ++i) {
        keys.m_keys[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys[i]));
    }
    return keys;
}

SFX_AES_TARGET inline __m128i DecryptOne(const SRoundKeys& keys, __m128i block) {
    block = _mm_xor_si128(block, keys.m_keys[0]);
    for (std::size_t round = 1; round < keys.m_nRounds; ++round) {
        block = _mm_aesdec_si128(block, keys.m_keys[round]);
    }
    return _mm_aesdeclast_si128(block, keys.m_keys[keys.m_nRounds]);
}

SFX_AES_TARGET inline void DecryptLanes(const SRoundKeys& keys, __m128i (&blocks)[kLanes]) {
    SFX_UNROLLED for (__m128i& block : blocks) {
        block = _mm_xor_si128(block, keys.m_keys[0]);
    }
    for (std::size_t round = 1; round < keys.m_nRounds; ++round) {
        const __m128i key = keys.m_keys[round];
        SFX_UNROLLED for (__m128i& block : blocks) {
            block = _mm_aesdec_si128(block, key);
        }
    }
    SFX_UNROLLED for (__m128i& block : blocks) {
        block = _mm_aesdeclast_si128(block, keys.m_keys[keys.m_nRounds]);
    }
}

SFX_AES_TARGET inline __m128i Load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

SFX_AES_TARGET inline void Store(std::uint8_t* bytes, __m128i block) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), block);
}

bool AskProcessor() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_AES) != 0 && (edx & bit_SSE2) != 0;
}

}  // namespace

bool Available() {
    // Every thread gets the same answer from the processor, so first calls
    // that race store the same value.
    static std::atomic<int> known{-1};
    int answer = known.load(std::memory_order_relaxed);
    if (answer < 0) {
        answer = AskProcessor() ? 1 : 0;
        known.store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
}

SFX_AES_TARGET void DecryptEcb(const RoundKeyBytes& roundKeys, std::size_t rounds, const std::uint8_t* input,
                               std::uint8_t* output, std::size_t blocks) {
    const SRoundKeys keys = LoadRoundKeys(roundKeys, rounds);
    std::size_t i = 0;
    for (; blocks - i >= kLanes; i += kLanes) {
        __m128i lanes[kLanes];
        SFX_UNROLLED for (std::size_t lane = 0; lane < kLanes; ++lane) {
            lanes[lane] = Load(input + 16 * (i + lane));
        }
        DecryptLanes(keys, lanes);
        SFX_UNROLLED for (std::size_t lane = 0; lane < kLanes; ++lane) {
            Store(output + 16 * (i + lane), lanes[lane]);
        }
    }
    for (; i < blocks; ++i) {
        Store(output + 16 * i, DecryptOne(keys, Load(input + 16 * i)));
    }
}

SFX_AES_TARGET void DecryptCbc(const RoundKeyBytes& roundKeys, std::size_t rounds, std::uint8_t chain[16],
                               const std::uint8_t* input, std::uint8_t* output, std::size_t blocks) {
    const SRoundKeys keys = LoadRoundKeys(roundKeys, rounds);
    __m128i previous = Load(chain);
    std::size_t i = 0;
    // Every ciphertext block of a group is loaded before any plaintext of
    // it is stored, which makes decrypting in place safe.
    for (; blocks - i >= kLanes; i += kLanes) {
        __m128i ciphertext[kLanes];
        __m128i lanes[kLanes];
        SFX_UNROLLED for (std::size_t lane = 0; lane < kLanes; ++lane) {
            ciphertext[lane] = Load(input + 16 * (i + lane));
            lanes[lane] = ciphertext[lane];
        }
        DecryptLanes(keys, lanes);
        Store(output + 16 * i, _mm_xor_si128(lanes[0], previous));
        SFX_UNROLLED for (std::size_t lane = 1; lane < kLanes; ++lane) {
            Store(output + 16 * (i + lane), _mm_xor_si128(lanes[lane], ciphertext[lane - 1]));
        }
        previous = ciphertext[kLanes - 1];
    }
    for (; i < blocks; ++i) {
        const __m128i ciphertext = Load(input + 16 * i);
        Store(output + 16 * i, _mm_xor_si128(DecryptOne(keys, ciphertext), previous));
        previous = ciphertext;
    }
    Store(chain, previous);
}

#else  // no AES instructions on this kind of processor

bool Available() { return false; }

void DecryptEcb(const RoundKeyBytes&, std::size_t, const std::uint8_t*, std::uint8_t*, std::size_t) {}

void DecryptCbc(const RoundKeyBytes&, std::size_t, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t) {}

#endif

}  // namespace AesInstructions
