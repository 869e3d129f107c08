#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Raw deflate decoding (no zlib header) of ZIP entry data, and the CRC-32
// that checks it. Two decoders serve: CWholeInflater decodes an entry whose
// compressed data and size are at hand in one call, straight into its
// output; CStreamInflater decodes the rest piece by piece, with zlib's
// callback decoder. On Linux the whole-entry decoder and the CRC are
// libdeflate's, about twice as fast as zlib's (Inflater.cpp); the Windows
// build, which has no libdeflate, decodes whole entries with the callback
// decoder as well and computes the CRC with Crc32ByTables (InflaterZlib.cpp).
// All of them throw CZipException on any fault of the data.

// The CRC-32 of ZIP (and of zlib), continued from `crc` (0 to start).
[[nodiscard]] std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The same CRC-32 by table lookup, sixteen bytes a step; its tables are
// computed when the program starts, so they take no room in the file.
[[nodiscard]] std::uint32_t Crc32ByTables(std::uint32_t crc, std::span<const std::uint8_t> bytes);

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

// Decodes one deflate stream whose input arrives, and whose output leaves,
// in pieces (zlib's inflateBack, which keeps no state between calls but its
// 32 KiB window and needs neither the CRC nor the Adler-32 code of zlib).
class CStreamInflater {
public:
    // Gives the next piece of input; an empty one when there is no more.
    using Reader = std::function<std::span<const std::uint8_t>()>;
    // Takes the next piece of output, of at most kWindowSize bytes.
    using Writer = std::function<void(std::span<const std::uint8_t>)>;

    static constexpr std::size_t kWindowSize = std::size_t{1} << 15;

    CStreamInflater();
    ~CStreamInflater();
    CStreamInflater(const CStreamInflater&) = delete;
    CStreamInflater& operator=(const CStreamInflater&) = delete;

    // Decodes until the end of the stream. Whatever `read` or `write` throw
    // comes out unchanged; data that ends early or is damaged throws
    // CZipException. Input after the end of the stream is left unread or
    // ignored.
    void Inflate(const Reader& read, const Writer& write);

private:
    struct CDecoder;  // zlib's state and the window
    CDecoder* m_pDecoder;
};
