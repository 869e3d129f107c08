// Throughput of AES-128-CBC decryption in memory: our CAesCipher, with each
// of its engines (lookup tables, AES instructions), against OpenSSL's
// libcrypto in the same process. OpenSSL picks AES-NI when the processor has
// it; run with OPENSSL_ia32cap=~0x200000200000000 to measure its code
// without AES-NI.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "AesCipher.h"
#include "ArchiveKey.h"

namespace {

// Seeded mt19937, so each seed gives the same bytes on every run: the key comes from seed 1, the
// payload from 2 and the IV from 3, and all benchmarks decrypt the same data. Each byte is the low
// 8 bits of one draw.
std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// The whole payload in one call, in place, as the extraction engine does it.
void BM_DecryptPayload(benchmark::State& state) {
    const std::vector<std::uint8_t> key = RandomBytes(16, 1);
    // state.range(0) is the payload size from the Arg lists below: 4 KiB, 1 MiB or 64 MiB, each a
    // whole multiple of the 16-byte block.
    std::vector<std::uint8_t> buffer = RandomBytes(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) {
        // The buffer is decrypted in place, so each pass decrypts the previous pass's output,
        // which is just as random. The size is cast to 32 bits, which 64 MiB fits.
        DecryptPayload(buffer.data(), static_cast<std::uint32_t>(buffer.size()), key);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // Bytes per second come from iterations times payload size; for example, 500 passes over 1 MiB
    // count as 500 MiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One engine of the cipher, in place, CBC, in one call.
void BM_CipherEngine(benchmark::State& state, CAesCipher::EEngine engine) {
    const std::vector<std::uint8_t> key = RandomBytes(16, 1);
    const std::vector<std::uint8_t> iv = RandomBytes(16, 3);
    std::vector<std::uint8_t> buffer = RandomBytes(static_cast<std::size_t>(state.range(0)), 2);
    CAesCipher cipher;
    // On failure the benchmark is reported as an error and its loop never runs.
    if (!cipher.SetEngine(engine)) {
        state.SkipWithError("this processor has no AES instructions");
        return;
    }
    // The key is set once, outside the timed loop.
    cipher.SetKey(key.data(), iv.data(), 16, 16);
    for (auto _ : state) {
        cipher.Decrypt(buffer.data(), buffer.data(), buffer.size(), CAesCipher::CBC);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslAes128CbcDecrypt(benchmark::State& state) {
    const std::vector<std::uint8_t> key = RandomBytes(16, 1);
    const std::vector<std::uint8_t> iv = RandomBytes(16, 3);
    std::vector<std::uint8_t> buffer = RandomBytes(static_cast<std::size_t>(state.range(0)), 2);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        int written = 0;
        // Unlike the cipher's benchmark, the OpenSSL context is set up again inside the loop, so
        // its key setup is timed on every pass. Padding is off, so the whole buffer comes out of
        // EVP_DecryptUpdate and no final call is needed.
        if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1 ||
            EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
            EVP_DecryptUpdate(context.get(), buffer.data(), &written, buffer.data(),
                              static_cast<int>(buffer.size())) != 1) {
            // break rather than return, so the bytes processed are still set after the error.
            state.SkipWithError("OpenSSL decryption failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_DecryptPayload)->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
// The captured engine value becomes the extra argument of BM_CipherEngine and part of the
// benchmark's name.
BENCHMARK_CAPTURE(BM_CipherEngine, Tables, CAesCipher::EEngine::Tables)
    ->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CipherEngine, AesInstructions, CAesCipher::EEngine::AesInstructions)
    ->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslAes128CbcDecrypt)->Arg(4 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
