#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Raw deflate decoding (no zlib header) of ZIP entry data, and the CRC-32
// that checks it. Two decoders serve: CWholeInflater decodes an entry whose
// compressed data and size are at hand in one call, straight into its
// output; zlib decodes the rest piece by piece. On Linux the whole-entry
// decoder and the CRC are libdeflate's, about twice as fast as zlib's
// (Inflater.cpp); the Windows build, which has no libdeflate, uses zlib for
// both (InflaterZlib.cpp). Both throw CZipException on any fault of the data.

// The CRC-32 of ZIP (and of zlib), continued from `crc` (0 to start).
[[nodiscard]] std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// Decodes one whole deflate stream in one call.
class CWholeInflater {
public:
    CWholeInflater();
    ~CWholeInflater();
    CWholeInflater(const CWholeInflater&) = delete;
    CWholeInflater& operator=(const CWholeInflater&) = delete;

    // Decodes `input` into `output`, which must be exactly the size that the
    // stream decodes to: longer or shorter data, and damaged data, throw.
    void Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

private:
    struct CDecoder;  // the library's decoder state
    CDecoder* m_pDecoder;
};
