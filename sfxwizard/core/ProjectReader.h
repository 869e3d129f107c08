#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MemoryFile.h"

// Reads the key = value text of an archive project. Keys are compared byte
// for byte (case-sensitive); of a key given twice, the last value counts.
// The file is borrowed; the text is parsed once, on the first getter call,
// and never again, also when parsing failed (nothing is found then).
class CProjectReader {
public:
    explicit CProjectReader(CMemoryFile& file) : m_file(file) {}

    // True when the key exists; only then the target receives its value.
    bool GetString(const char* key, std::string& target);
    // True when the key exists and its value starts with a number in the
    // scanning conversion's "%i" form; only then the target changes.
    bool GetInt(const char* key, std::int32_t& target);
    bool GetInt64(const char* key, std::int64_t& target);

    void Parse();

    // Reads the next logical line of a NUL-terminated text, joining the
    // physical lines that end in a backslash; false at the end of the text.
    static bool ReadLogicalLine(std::string& line, const char*& cursor);

private:
    const std::string* Find(const char* key);

    CMemoryFile& m_file;
    // In the order of the text. A project is read for a fixed set of keys,
    // so a search from the end costs no more than building an index would.
    std::vector<std::pair<std::string, std::string>> m_values;
    bool m_bParsed = false;
};

// The "%i" conversion: optional sign, then "0x"/"0X" and hexadecimal digits,
// "0" and octal digits, or decimal digits, up to the first character that
// does not fit. False when not a single digit was converted. Numbers beyond
// 64 bits wrap around.
bool ScanInteger(const std::string& text, std::uint64_t& value);
