// Decrypts a file with AES-128-CBC the way the stub treats its payload: the
// whole file read into memory, decrypted in place in one call (a tail of
// fewer than 16 bytes left as it is), then written out. The command line
// follows `openssl enc -d -aes-128-cbc -nopad -K HEX -iv HEX -in IN -out OUT`
// so that bench/aes_vs_openssl.sh can time both alike.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "AesCipher.h"
#include "SecureZero.h"

namespace {

bool ParseHex16(std::string_view text, std::uint8_t (&bytes)[16]) {
    if (text.size() != 32) {
        return false;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        unsigned value = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const char c = text[2 * i + k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

int Usage() {
    std::fputs("usage: aes_decrypt_file -K KEYHEX -iv IVHEX -in INPUT -out OUTPUT\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint8_t key[16] = {};
    std::uint8_t iv[16] = {};
    bool haveKey = false;
    bool haveIv = false;
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "-K") {
            haveKey = ParseHex16(value, key);
        } else if (option == "-iv") {
            haveIv = ParseHex16(value, iv);
        } else if (option == "-in") {
            input = value;
        } else if (option == "-out") {
            output = value;
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || !haveKey || !haveIv || input == nullptr || output == nullptr) {
        return Usage();
    }

    // One allocation of the file's size, as the stub's private payload copy.
    std::ifstream in(input, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || size > 0xFFFFFFFF) {
        std::fprintf(stderr, "aes_decrypt_file: cannot read %s (or it is 4 GiB or more)\n", input);
        return 1;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(size))) {
        std::fprintf(stderr, "aes_decrypt_file: cannot read %s\n", input);
        return 1;
    }

    CAesCipher cipher;
    cipher.SetKey(key, iv, 16, 16);
    SecureZero(key, sizeof key);
    cipher.Decrypt(buffer.data(), buffer.data(), static_cast<std::uint32_t>(buffer.size()), CAesCipher::CBC);

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "aes_decrypt_file: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
