// Debian's libnettle.a is built "fat": a single object of it (fat-x86_64.o)
// picks, once per process, the version of each primitive that suits the
// processor, and so links every version of every primitive it picks for:
// AES, SHA-1, GHASH and their processors' variants, some 30 KiB of the stub
// that nothing calls. What PBKDF2-HMAC-SHA256 and HMAC-SHA256 take from that
// object is two functions, defined here in its place, over nettle's own
// versions: SHA-256's compression (with the processor's SHA instructions
// where it has them, as the fat object picks it) and the XOR of two buffers.
// Only for a fat x86-64 library (the build checks); a program that also
// called a primitive of nettle's dispatch (AES, say) would link the fat
// object as well and fail to link with two definitions of each, never run.

#include <cpuid.h>

#include <cstddef>
#include <cstdint>

extern "C" {

// nettle's compression of one 64-byte block into the state, with its round
// constants `k`: the plain x86-64 version and the one with SHA instructions.
void _nettle_sha256_compress_x86_64(std::uint32_t* state, const std::uint8_t* input, const std::uint32_t* k);
void _nettle_sha256_compress_sha_ni(std::uint32_t* state, const std::uint8_t* input, const std::uint32_t* k);
void* _nettle_memxor_x86_64(void* destination, const void* source, std::size_t size);

using Sha256CompressFunction = void(std::uint32_t*, const std::uint8_t*, const std::uint32_t*);

// Chosen by the loader while it prepares the program, before anything runs
// (an indirect function), so every call goes straight to the version picked.
// It runs before the sanitizers are set up: no variable of it lives in memory.
Sha256CompressFunction* SfxChooseNettleSha256Compress() {
    if (__get_cpuid_max(0, nullptr) < 7) {
        return _nettle_sha256_compress_x86_64;
    }
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_SHA) != 0 ? _nettle_sha256_compress_sha_ni : _nettle_sha256_compress_x86_64;
}

void _nettle_sha256_compress(std::uint32_t* state, const std::uint8_t* input, const std::uint32_t* k)
    __attribute__((ifunc("SfxChooseNettleSha256Compress")));

void* nettle_memxor(void* destination, const void* source, std::size_t size) {
    return _nettle_memxor_x86_64(destination, source, size);
}

}  // extern "C"
