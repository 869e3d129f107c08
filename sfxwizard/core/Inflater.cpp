#include "Inflater.h"

#include <libdeflate.h>

#include "ZipException.h"

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // libdeflate takes a null buffer as the question for the initial value
    // and answers 0, whatever the running CRC: an empty piece (a folder's
    // data, say) must leave it as it is.
    return bytes.empty() ? crc : libdeflate_crc32(crc, bytes.data(), bytes.size());
}

struct CWholeInflater::CDecoder {
    libdeflate_decompressor* m_pState;
};

CWholeInflater::CWholeInflater() : m_pDecoder(new CDecoder{libdeflate_alloc_decompressor()}) {
    if (m_pDecoder->m_pState == nullptr) {
        delete m_pDecoder;
        ThrowZipException(CZipException::BadData, "cannot start inflating an entry");
    }
}

CWholeInflater::~CWholeInflater() {
    libdeflate_free_decompressor(m_pDecoder->m_pState);
    delete m_pDecoder;
}

void CWholeInflater::Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    std::size_t produced = 0;
    switch (libdeflate_deflate_decompress(m_pDecoder->m_pState, input.data(), input.size(), output.data(), output.size(),
                                          &produced)) {
    case LIBDEFLATE_SUCCESS:
        if (produced != output.size()) {
            ThrowZipException(CZipException::BadData, "entry data shorter than its size");
        }
        return;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        ThrowZipException(CZipException::BadData, "entry data longer than its size");
    default:
        ThrowZipException(CZipException::BadData, "inflate error in entry data");
    }
}
