#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "Inflater.h"
#include "ZipException.h"

namespace {

// zlib counts in 32-bit units; larger pieces of input go in slices.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

// What the two callbacks share during one Inflate call. Nothing may unwind
// through zlib's frames, so a throw of the reader or the writer is caught
// here, ends the decoding and is thrown again once zlib has returned.
struct SCallbacks {
    const CStreamInflater::Reader& m_read;
    const CStreamInflater::Writer& m_write;
    std::span<const std::uint8_t> m_left;  // of the current input piece
    bool m_bInputEnded = false;
    std::exception_ptr m_pThrown;
};

unsigned ReadInput(void* pContext, z_const unsigned char** ppInput) {
    auto& callbacks = *static_cast<SCallbacks*>(pContext);
    try {
        while (callbacks.m_left.empty()) {
            callbacks.m_left = callbacks.m_read();
            if (callbacks.m_left.empty()) {
                callbacks.m_bInputEnded = true;
                return 0;
            }
        }
    } catch (...) {
        callbacks.m_pThrown = std::current_exception();
        return 0;
    }
    const std::size_t slice = std::min(callbacks.m_left.size(), kMaxSlice);
    *ppInput = const_cast<unsigned char*>(callbacks.m_left.data());
    callbacks.m_left = callbacks.m_left.subspan(slice);
    return static_cast<unsigned>(slice);
}

int WriteOutput(void* pContext, unsigned char* pOutput, unsigned nLength) {
    auto& callbacks = *static_cast<SCallbacks*>(pContext);
    try {
        callbacks.m_write(std::span<const std::uint8_t>(pOutput, nLength));
        return 0;
    } catch (...) {
        callbacks.m_pThrown = std::current_exception();
        return 1;
    }
}

}  // namespace

struct CStreamInflater::CDecoder {
    z_stream m_stream{};
    std::unique_ptr<unsigned char[]> m_window{new unsigned char[kWindowSize]};
};

CStreamInflater::CStreamInflater() : m_pDecoder(new CDecoder) {
    if (inflateBackInit(&m_pDecoder->m_stream, MAX_WBITS, m_pDecoder->m_window.get()) != Z_OK) {
        delete m_pDecoder;
        ThrowZipException(CZipException::BadData, "cannot start inflating an entry");
    }
}

CStreamInflater::~CStreamInflater() {
    inflateBackEnd(&m_pDecoder->m_stream);
    delete m_pDecoder;
}

void CStreamInflater::Inflate(const Reader& read, const Writer& write) {
    SCallbacks callbacks{read, write, {}, false, nullptr};
    z_stream& stream = m_pDecoder->m_stream;
    // No input at hand yet: the first call of ReadInput brings it.
    stream.next_in = Z_NULL;
    stream.avail_in = 0;
    const int result = inflateBack(&stream, ReadInput, &callbacks, WriteOutput, &callbacks);
    if (callbacks.m_pThrown) {
        std::rethrow_exception(callbacks.m_pThrown);
    }
    if (result == Z_STREAM_END) {
        return;
    }
    if (result == Z_BUF_ERROR && callbacks.m_bInputEnded) {
        ThrowZipException(CZipException::BadData, "deflated data ends early");
    }
    ThrowZipException(CZipException::BadData, "inflate error in entry data");
}
