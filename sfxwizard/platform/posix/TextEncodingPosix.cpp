#include "TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

// iconv descriptors are not shareable between threads, so each conversion
// opens its own; names are short and conversions rare.
class CIconv {
public:
    CIconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~CIconv() {
        if (IsValid()) {
            iconv_close(m_handle);
        }
    }
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    [[nodiscard]] bool IsValid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    [[nodiscard]] iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Without an iconv that knows code page 437, ASCII passes and every other
// byte becomes U+FFFD rather than an invalid UTF-8 sequence.
std::string ReplaceNonAscii(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            result += c;
        } else {
            result += "\xef\xbf\xbd";
        }
    }
    return result;
}

}  // namespace

std::string ConvertOemToSystem(std::string_view oemText) {
    if (oemText.empty()) {
        return {};
    }
    CIconv converter("UTF-8", "CP437");
    if (!converter.IsValid()) {
        return ReplaceNonAscii(oemText);
    }
    // One code page 437 byte becomes at most three UTF-8 bytes.
    std::string result(oemText.size() * 3, '\0');
    std::string input(oemText);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    if (iconv(converter.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return ReplaceNonAscii(oemText);
    }
    result.resize(result.size() - outLeft);
    return result;
}
