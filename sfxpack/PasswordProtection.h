#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The PWDTEST block for an archive key: blockCount random 16-byte blocks
// whose little-endian words add up to PasswordVerificationTarget (mod 2^32),
// encrypted with AES-128-ECB under the key. Throws CPackError when the random
// source or the cipher fails.
std::vector<std::uint8_t> BuildPasswordTest(const std::vector<std::uint8_t>& key, std::size_t blockCount = 4);

// Encrypts a ZIP payload in place the way the stub's DecryptPayload undoes
// it: every whole 16-byte block with AES-128-CBC under the key, the initial
// chain block as IV, no padding; a tail of fewer than 16 bytes stays plain.
void EncryptPayload(std::span<std::uint8_t> payload, const std::vector<std::uint8_t>& key);
