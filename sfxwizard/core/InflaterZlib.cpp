#include <zlib.h>

#include <algorithm>

#include "Inflater.h"
#include "ZipException.h"

namespace {
// zlib counts in 32-bit units; larger spans go through in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
}  // namespace

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    uLong value = crc;
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kMaxPiece);
        value = crc32(value, bytes.data(), static_cast<uInt>(piece));
        bytes = bytes.subspan(piece);
    }
    return static_cast<std::uint32_t>(value);
}

struct CWholeInflater::CDecoder {
    z_stream m_stream{};
};

CWholeInflater::CWholeInflater() : m_pDecoder(new CDecoder) {
    if (inflateInit2(&m_pDecoder->m_stream, -MAX_WBITS) != Z_OK) {
        delete m_pDecoder;
        throw CZipException(CZipException::BadData, "cannot start inflating an entry");
    }
}

CWholeInflater::~CWholeInflater() {
    inflateEnd(&m_pDecoder->m_stream);
    delete m_pDecoder;
}

void CWholeInflater::Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    z_stream& stream = m_pDecoder->m_stream;
    if (inflateReset(&stream) != Z_OK) {
        throw CZipException(CZipException::BadData, "cannot start inflating an entry");
    }
    // zlib refuses null buffers even when they are empty.
    Bytef none = 0;
    stream.next_in = input.empty() ? &none : const_cast<Bytef*>(input.data());
    stream.next_out = output.empty() ? &none : output.data();
    std::size_t inputLeft = input.size();
    std::size_t outputLeft = output.size();
    for (;;) {
        const auto inputPiece = static_cast<uInt>(std::min(inputLeft, kMaxPiece));
        const auto outputPiece = static_cast<uInt>(std::min(outputLeft, kMaxPiece));
        stream.avail_in = inputPiece;
        stream.avail_out = outputPiece;
        const int result = inflate(&stream, Z_NO_FLUSH);
        inputLeft -= inputPiece - stream.avail_in;
        outputLeft -= outputPiece - stream.avail_out;
        if (result == Z_STREAM_END) {
            if (outputLeft != 0) {
                throw CZipException(CZipException::BadData, "entry data shorter than its size");
            }
            return;
        }
        if (result == Z_BUF_ERROR) {
            // No progress: either the output is full before the stream's
            // end, or the data stops short of it.
            throw CZipException(CZipException::BadData, outputLeft == 0 ? "entry data longer than its size"
                                                                         : "inflate error in entry data");
        }
        if (result != Z_OK) {
            throw CZipException(CZipException::BadData, "inflate error in entry data");
        }
    }
}
