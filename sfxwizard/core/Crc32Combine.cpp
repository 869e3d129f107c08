#include "Crc32Combine.h"

// The CRC is a remainder modulo the generator polynomial P over GF(2), kept
// bit-reflected: bit 31 of a word is the coefficient of x^0, bit 0 that of
// x^31. Appending n bytes to a message multiplies its remainder by x^(8n)
// (the pre- and post-inversion of the ZIP CRC cancel out between the two
// pieces), so crc(A B) = crc(A) * x^(8 |B|) mod P + crc(B).

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;
constexpr std::uint32_t kOne = 0x80000000;  // the polynomial 1

// a * b mod P.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) {
            product ^= b;
        }
        // b times x.
        b = (b & 1) != 0 ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) mod P, by squaring.
std::uint32_t ShiftByBytes(std::uint64_t bytes) {
    std::uint32_t result = kOne;
    std::uint32_t power = kOne >> 8;  // x^8
    for (; bytes != 0; bytes >>= 1) {
        if ((bytes & 1) != 0) {
            result = MultiplyModulo(result, power);
        }
        power = MultiplyModulo(power, power);
    }
    return result;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t firstCrc, std::uint32_t secondCrc, std::uint64_t secondLength) {
    return MultiplyModulo(ShiftByBytes(secondLength), firstCrc) ^ secondCrc;
}
