// The stub's own error hooks of the C++ library (platform/win32/
// LibraryErrors.cpp): a broken precondition of std::string, std::vector or
// an allocator still throws, is caught as std::exception (std::bad_alloc
// for allocations) and names the library function that failed.
//
// A plain program rather than a GoogleTest one: GoogleTest uses more of the
// library's hooks than the stub does, and linking them beside ours would
// fail on the hooks defined twice (which is the point of linking ours).
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

int g_nFailures = 0;

void Fail(const char* pCase, const char* pWhy) {
    std::fprintf(stderr, "FAILED %s: %s\n", pCase, pWhy);
    ++g_nFailures;
}

// Runs `call`, which must throw our hooks' exception (not one of the
// library's own classes, whose code the stub leaves out) with a text that
// starts with `expectedStart`.
void ExpectLibraryError(const char* pCase, const std::function<void()>& call, const char* pExpectedStart) {
    try {
        call();
        Fail(pCase, "nothing thrown");
    } catch (const std::exception& error) {
        const char* pType = abi::__cxa_current_exception_type()->name();
        if (std::strstr(pType, "CLibraryError") == nullptr) {
            Fail(pCase, pType);
        } else if (std::strncmp(error.what(), pExpectedStart, std::strlen(pExpectedStart)) != 0) {
            Fail(pCase, error.what());
        }
    }
}

void ExpectBadAlloc(const char* pCase, const std::function<void()>& call) {
    try {
        call();
        Fail(pCase, "nothing thrown");
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& error) {
        Fail(pCase, error.what());
    }
}

}  // namespace

int main() {
    ExpectLibraryError("substr past the end", [] { static_cast<void>(std::string("abc").substr(4)); },
                       "basic_string::substr");
    ExpectLibraryError("erase past the end", [] { std::string("abc").erase(5, 1); }, "basic_string::erase");
    ExpectLibraryError("string longer than max_size", [] {
        std::string text;
        text.reserve(text.max_size() + 1);
    }, "basic_string::");
    ExpectLibraryError("string from a null pointer", [] {
        const char* pNone = nullptr;
        std::string text(pNone);
    }, "basic_string");
    ExpectLibraryError("vector at past the end", [] { static_cast<void>(std::vector<int>(2).at(2)); },
                       "vector::_M_range_check");
    ExpectLibraryError("vector longer than max_size", [] {
        std::vector<int> values;
        values.reserve(values.max_size() + 1);
    }, "vector::reserve");
    ExpectBadAlloc("allocation larger than memory", [] {
        std::allocator<long long> allocator;
        static_cast<void>(allocator.allocate(SIZE_MAX / sizeof(long long)));
    });
    ExpectBadAlloc("allocation count that overflows", [] {
        std::allocator<long long> allocator;
        static_cast<void>(allocator.allocate(SIZE_MAX / 2));
    });

    if (g_nFailures != 0) {
        return 1;
    }
    std::puts("library errors: all cases passed");
    return 0;
}
