#pragma once

#include <cstddef>
#include <string>

// What a byte source hands a line gatherer for each byte it is asked for.
enum class EByteRead { Byte, End, Error };

// Gathers one line from a source read a byte at a time, so that nothing
// after the line is taken from it: up to the first LF or the end of the
// source, without the LF and a CR before it. Bytes past maxLength are read
// and dropped. readByte(char&) returns an EByteRead. False on a read error.
template <typename ReadByte>
[[nodiscard]] bool GatherLine(ReadByte readByte, std::size_t maxLength, std::string& strLine) {
    strLine.clear();
    for (;;) {
        char c = 0;
        const EByteRead result = readByte(c);
        if (result == EByteRead::Error) {
            return false;
        }
        if (result == EByteRead::End || c == '\n') {
            break;
        }
        if (strLine.size() < maxLength) {
            strLine += c;
        }
    }
    if (!strLine.empty() && strLine.back() == '\r') {
        strLine.pop_back();
    }
    return true;
}
