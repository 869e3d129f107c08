// The C++ library's error hooks for the Windows stub. std::string,
// std::vector and the allocators report a broken precondition (a size past
// max_size(), a position past the end) by calling std::__throw_length_error
// and its kin. The library's own versions throw std::length_error and the
// other standard exception classes, which keep their text in the
// reference-counted string of the old ABI: that string's code alone is
// about 20 KiB, and the stub would carry it for errors that only a bug of
// ours can raise.
//
// These throw CLibraryError instead: a std::exception whose text is the
// library's own (the function that failed), as every catch of ours expects.
// Only the stub is linked with this file. Should a new library call need a
// hook that is missing here, the library's object with all of them comes
// in, and the link fails on the hooks defined twice; nothing can mix the
// two silently.
#include <bits/functexcept.h>  // the hooks' declarations

#include <cstdarg>
#include <exception>
#include <new>

namespace {

class CLibraryError : public std::exception {
public:
    explicit CLibraryError(const char* pText) noexcept : m_pText(pText) {}

    [[nodiscard]] const char* what() const noexcept override { return m_pText; }

private:
    const char* m_pText;  // always one of the library's string literals
};

}  // namespace

namespace std {

void __throw_bad_alloc() {
    throw bad_alloc();
}

void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}

void __throw_length_error(const char* pText) {
    throw CLibraryError(pText);
}

void __throw_logic_error(const char* pText) {
    throw CLibraryError(pText);
}

void __throw_invalid_argument(const char* pText) {
    throw CLibraryError(pText);
}

void __throw_out_of_range(const char* pText) {
    throw CLibraryError(pText);
}

// The format starts with "%s" when its first argument names the function
// that failed ("basic_string::substr"); that name is the text. Otherwise
// the format itself, which names the function before its first ':', is.
void __throw_out_of_range_fmt(const char* pFormat, ...) {
    const char* pText = pFormat;
    if (pFormat[0] == '%' && pFormat[1] == 's') {
        va_list arguments;
        va_start(arguments, pFormat);
        pText = va_arg(arguments, const char*);
        va_end(arguments);
    }
    throw CLibraryError(pText);
}

}  // namespace std
