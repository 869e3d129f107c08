// The inner loops of extraction: raw inflate and CRC-32, through the
// reader's own units (CWholeInflater and Crc32 on libdeflate;
// CStreamInflater on zlib's callback decoder, which decodes streamed
// entries everywhere and every entry on Windows; Crc32ByTables, Windows'
// CRC) against zlib's stream decoder and CRC, which peers such as bsdtar
// and unzip use. The data is text-like (words and numbers from a seeded
// generator), deflated by zlib at level 6 as zip does by default.

#include <benchmark/benchmark.h>
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Inflater.h"
#include "ZipBuilder.h"  // RawDeflate, as the reader's tests deflate

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TextLike(std::size_t size) {
    static const char* const kWords[] = {"archive", "extract", "wizard", "payload", "entry", "deflate", "target",
                                         "folder",  "status",  "cipher", "block",   "stream", "header",  "record"};
    std::mt19937_64 random(0x5eed);
    std::string text;
    while (text.size() < size) {
        const std::uint64_t r = random();
        text += kWords[r % std::size(kWords)];
        text += (r >> 8) % 5 == 0 ? " " + std::to_string((r >> 16) % 100000) + " " : " ";
        if ((r >> 40) % 13 == 0) {
            text += '\n';
        }
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

struct SInput {
    Bytes m_plain;
    Bytes m_deflated;
};

const SInput& Input(std::int64_t size) {
    static std::vector<std::pair<std::int64_t, SInput>> inputs;
    for (const auto& [inputSize, input] : inputs) {
        if (inputSize == size) {
            return input;
        }
    }
    Bytes plain = TextLike(static_cast<std::size_t>(size));
    Bytes deflated = RawDeflate(plain);
    inputs.emplace_back(size, SInput{std::move(plain), std::move(deflated)});
    return inputs.back().second;
}

void BM_InflateWholeLibdeflate(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    Bytes output(input.m_plain.size());
    CWholeInflater inflater;
    for (auto _ : state) {
        inflater.Inflate(input.m_deflated, output);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The reader's streaming path: the callback decoder's 32 KiB pieces
// gathered into 1 MiB for the sink.
void BM_InflateStreamingCallbacks(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    Bytes output(std::size_t{1} << 20);
    CStreamInflater inflater;
    for (auto _ : state) {
        std::span<const std::uint8_t> left = input.m_deflated;
        std::size_t gathered = 0;
        inflater.Inflate([&left] { return std::exchange(left, {}); },
                         [&](std::span<const std::uint8_t> piece) {
                             while (!piece.empty()) {
                                 const std::size_t count = std::min(piece.size(), output.size() - gathered);
                                 std::copy_n(piece.begin(), count,
                                             output.begin() + static_cast<std::ptrdiff_t>(gathered));
                                 gathered = (gathered + count) % output.size();
                                 piece = piece.subspan(count);
                             }
                             benchmark::DoNotOptimize(output.data());
                         });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// zlib's stream decoder, as the reader drove it before: 1 MiB of output at
// a time.
void BM_InflateStreamingZlib(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    Bytes output(std::size_t{1} << 20);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = input.m_deflated.data();
        stream.avail_in = static_cast<uInt>(input.m_deflated.size());
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            result = inflate(&stream, Z_NO_FLUSH);
            benchmark::DoNotOptimize(output.data());
        }
        inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            state.SkipWithError("zlib failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32Libdeflate(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32(0, input.m_plain));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32ByTables(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32ByTables(0, input.m_plain));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32Zlib(benchmark::State& state) {
    const SInput& input = Input(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32_z(0, input.m_plain.data(), input.m_plain.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_InflateWholeLibdeflate)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateStreamingCallbacks)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateStreamingZlib)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32Libdeflate)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32ByTables)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32Zlib)->Arg(100 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
