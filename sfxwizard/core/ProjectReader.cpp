/*
 * Parses a project text of "key = value" lines and looks values up. Parse runs once, on the first
 * lookup. It copies the bytes with a trailing NUL and splits them with ReadLogicalLine, which
 * joins lines ending in a backslash. It keeps each line that begins with a letter and holds '=' as
 * a trimmed pair. Find returns the last pair with the key, so a later line overrides an earlier
 * one. GetInt and GetInt64 convert values with ScanInteger.
 */
#include "ProjectReader.h"

#include <cstring>
#include <vector>

#include "StringHelpers.h"

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 99 is above every base, so a non-digit ends the scan loop.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}
}  // namespace

bool ScanInteger(const std::string& text, std::uint64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    bool anyDigit = false;
    if (i < text.size() && text[i] == '0') {
        // A lone "0" (also one followed by an "x" without hex digit) is zero.
        anyDigit = true;
        ++i;
        base = 8;
        // "0x" switches to base 16 only when a hex digit follows. Otherwise the base stays 8 and
        // the scan stops at the x. Examples: "0x1F" reads 31, "017" reads 15, and "09" reads 0
        // because 9 is no octal digit.
        if (i + 1 < text.size() && (text[i] == 'x' || text[i] == 'X') && DigitValue(text[i + 1]) < 16) {
            base = 16;
            ++i;
        }
    }
    std::uint64_t result = 0;  // unsigned, so that overlong numbers wrap without undefined behaviour
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        result = result * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(text[i]));
        anyDigit = true;
    }
    if (!anyDigit) {
        return false;
    }
    // Negation wraps: "-1" gives 2^64 - 1, which GetInt64 turns back into -1.
    value = negative ? 0 - result : result;
    return true;
}

bool CProjectReader::ReadLogicalLine(std::string& line, const char*& cursor) {
    // Skips blank lines and leading spaces; the text must end in a NUL for this and for strchr.
    while (IsSpace(*cursor)) {
        ++cursor;
    }
    if (*cursor == '\0') {
        return false;
    }
    const char* lineEnd = nullptr;
    for (const char* search = cursor + 1; lineEnd == nullptr;) {
        const char* lf = std::strchr(search, '\n');
        if (lf == nullptr) {
            lineEnd = search + std::strlen(search);
            break;
        }
        // The cursor stands on a non-space, so lf - 1 >= cursor, and before a
        // CR there is at least the cursor's character.
        const char* end = lf[-1] == '\r' ? lf - 1 : lf;
        // A backslash just before the line end continues the logical line, so the search goes on
        // past that LF.
        if (end[-1] == '\\') {
            search = lf + 1;
        } else {
            lineEnd = end;
        }
    }
    line.assign(cursor, lineEnd);
    // The cursor is left on the line end, which the next call skips as space.
    cursor = lineEnd;
    // The order matters. CRLF is folded first so that backslash-CR-LF becomes backslash-LF. The
    // form with a tab is replaced before the plain form, or its tab would stay in the value.
    ReplaceAll(line, "\r\n", "\n");
    ReplaceAll(line, "\\\n\t", "\n");
    ReplaceAll(line, "\\\n", "\n");
    return true;
}

void CProjectReader::Parse() {
    if (m_bParsed) {
        return;
    }
    m_values.clear();
    try {
        // The text with a NUL after it, where the line reader stops.
        const std::span<const std::uint8_t> bytes = m_file.GetBytes();
        std::vector<char> text(bytes.begin(), bytes.end());
        text.push_back('\0');
        std::string line;
        for (const char* cursor = text.data(); ReadLogicalLine(line, cursor);) {
            // Lines that do not begin with an ASCII letter are skipped.
            if (line.empty() || !IsAsciiLetter(line.front())) {
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            // The key starts with a letter, so trimming both ends only trims its end.
            m_values.emplace_back(TrimmedPart(line, 0, equals), TrimmedPart(line, equals + 1, line.size()));
        }
    } catch (const std::exception&) {
        // Any exception leaves no values, and m_bParsed is still set, so later lookups do not
        // parse again.
        m_values.clear();
    }
    m_bParsed = true;
}

const std::string* CProjectReader::Find(const char* key) {
    Parse();
    // Searching from the back makes the last line with a given key win.
    for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) {
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

bool CProjectReader::GetString(const char* key, std::string& target) {
    const std::string* value = Find(key);
    if (value == nullptr) {
        return false;
    }
    target = *value;
    return true;
}

bool CProjectReader::GetInt(const char* key, std::int32_t& target) {
    std::int64_t wide = 0;
    if (!GetInt64(key, wide)) {
        return false;
    }
    // Out of range: the low 32 bits, as the 32-bit conversion wraps.
    target = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
    return true;
}

bool CProjectReader::GetInt64(const char* key, std::int64_t& target) {
    const std::string* value = Find(key);
    std::uint64_t number = 0;
    if (value == nullptr || !ScanInteger(*value, number)) {
        return false;
    }
    // Values above INT64_MAX wrap to negative in this C++20 conversion: 0xFFFFFFFFFFFFFFFF reads
    // as -1.
    target = static_cast<std::int64_t>(number);
    return true;
}
