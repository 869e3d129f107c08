#include "ArchiveKey.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "AesCipher.h"
#include "ArchiveKeyTables.h"
#include "ArchiveProject.h"
#include "SecureZero.h"

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kKeyWords = kKeyLength / 4;
constexpr std::size_t kChunkLength = 6;
constexpr std::uint32_t kDigitBase = 62;

// Digit value of a byte: its position in the key alphabet, 0 for a byte
// outside it.
std::uint32_t DigitValue(char c) {
    const std::size_t position = ArchiveKeyAlphabet.find(c);
    return position == std::string_view::npos ? 0 : static_cast<std::uint32_t>(position);
}

const char* SubstitutionCode(char c) {
    for (const SArchiveKeySubstitution& entry : ArchiveKeySubstitutions) {
        if (entry.cCharacter == c) {
            return entry.szCode;
        }
    }
    return nullptr;
}

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Turns the substituted password text, fed one byte at a time, into key words:
// hyphens cut the text into pieces, each piece is cut into chunks of six bytes,
// and each chunk is a base-62 number (modulo 2^32) that becomes the next word.
class CKeyWordCollector {
public:
    explicit CKeyWordCollector(std::uint8_t* key) : m_pKey(key) {}
    ~CKeyWordCollector() { SecureZero(&m_nValue, sizeof m_nValue); }

    CKeyWordCollector(const CKeyWordCollector&) = delete;
    CKeyWordCollector& operator=(const CKeyWordCollector&) = delete;

    [[nodiscard]] bool IsFull() const { return m_nWords == kKeyWords; }

    void Add(char c) {
        if (c == ArchiveKeyPieceSeparator) {
            EndChunk();
            return;
        }
        m_nValue = m_nValue * kDigitBase + DigitValue(c);
        if (++m_nChunkLength == kChunkLength) {
            EndChunk();
        }
    }

    // Ends the text: a last chunk of one to five bytes still gives a word.
    void Finish() { EndChunk(); }

private:
    void EndChunk() {
        if (m_nChunkLength == 0 || IsFull()) {
            m_nChunkLength = 0;
            return;
        }
        // Key word i goes into key bytes 4i to 4i+3, least significant first.
        for (std::size_t i = 0; i < 4; ++i) {
            m_pKey[4 * m_nWords + i] = static_cast<std::uint8_t>(m_nValue >> (8 * i));
        }
        ++m_nWords;
        m_nValue = 0;
        m_nChunkLength = 0;
    }

    std::uint8_t* m_pKey;
    std::size_t m_nWords = 0;
    std::size_t m_nChunkLength = 0;
    std::uint32_t m_nValue = 0;
};

}  // namespace

// The text is never copied: trimming narrows a view of the password, and each
// character is replaced by its code on the way into the collector. A single
// pass gives the same text as applying the table entry by entry because no
// code contains a character of the table (checked where the table is
// defined). Working byte by byte is safe in UTF-8, the system's code page:
// bytes of multi-byte characters are all >= 0x80 and never match a blank,
// a table character or the hyphen.
void DeriveArchiveKey(const char* password, std::vector<std::uint8_t>& key) {
    key.assign(kKeyLength, 0);
    CKeyWordCollector collector(key.data());
    for (const char c : TrimBlanks(password)) {
        if (const char* code = SubstitutionCode(c)) {
            collector.Add(code[0]);
            collector.Add(code[1]);
        } else {
            collector.Add(c);
        }
        if (collector.IsFull()) {
            return;
        }
    }
    collector.Finish();
}

void ApplyArchiveKey(CAesCipher& cipher, const std::vector<std::uint8_t>& key) {
    cipher.SetKey(key.data(), PayloadInitialChainBlock.data(), static_cast<int>(kKeyLength),
                  static_cast<int>(PayloadInitialChainBlock.size()));
}

void DecryptPayload(std::uint8_t* buffer, std::size_t length, const std::vector<std::uint8_t>& key) {
    CAesCipher cipher;
    ApplyArchiveKey(cipher, key);
    cipher.Decrypt(buffer, buffer, length - length % 16, CAesCipher::CBC);
}

void DecryptPayload(std::uint8_t* buffer, std::size_t length) { DecryptPayload(buffer, length, theProject.ArchiveKey); }
