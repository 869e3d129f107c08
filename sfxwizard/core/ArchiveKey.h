#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CAesCipher;

// Derives the 16-byte archive key from a password (a zero-terminated string in
// the system's code page). The key is resized to 16 bytes and overwritten.
// Any text is accepted; an empty or blank password gives 16 zero bytes.
void DeriveArchiveKey(const char* password, std::vector<std::uint8_t>& key);

// Keys the cipher with a 16-byte archive key and the payload's initial chain
// block, ready to decrypt from the first payload block on.
void ApplyArchiveKey(CAesCipher& cipher, const std::vector<std::uint8_t>& key);

// Decrypts a payload in place with the key of the last password check
// (theProject.ArchiveKey, which must hold 16 bytes): every whole 16-byte block
// in CBC mode from the initial chain block; the last length % 16 bytes stay
// as stored.
void DecryptPayload(std::uint8_t* buffer, std::size_t length);

// The same with an explicit 16-byte archive key.
void DecryptPayload(std::uint8_t* buffer, std::size_t length, const std::vector<std::uint8_t>& key);
