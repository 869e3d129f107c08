#include <cstring>
#include <utility>

#include "Inflater.h"
#include "ZipException.h"

// The Windows build: zlib's callback decoder, which brings neither zlib's
// CRC tables nor its stream decoder into the stub, and the CRC by our own
// tables.

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return Crc32ByTables(crc, bytes);
}

struct CWholeInflater::CDecoder {
    CStreamInflater m_stream;
};

CWholeInflater::CWholeInflater() : m_pDecoder(new CDecoder) {}

CWholeInflater::~CWholeInflater() {
    delete m_pDecoder;
}

void CWholeInflater::Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    std::size_t produced = 0;
    m_pDecoder->m_stream.Inflate(
        [&input] { return std::exchange(input, {}); },
        [&output, &produced](std::span<const std::uint8_t> piece) {
            if (piece.size() > output.size() - produced) {
                ThrowZipException(CZipException::BadData, "entry data longer than its size");
            }
            std::memcpy(output.data() + produced, piece.data(), piece.size());
            produced += piece.size();
        });
    if (produced != output.size()) {
        ThrowZipException(CZipException::BadData, "entry data shorter than its size");
    }
}
