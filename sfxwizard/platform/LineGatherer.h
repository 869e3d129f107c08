#pragma once

#include <cstddef>
#include <string>

// What a byte source hands a line gatherer for each byte it is asked for.
enum class EByteRead { Byte, End, Error, Interrupted };

// How gathering a line ended.
enum class ELineGathered {
    Line,        // up to the first LF or the end of the source
    TooLong,     // more than maxLength bytes before the line end; reading stopped there
    Failed,      // a read error
    Interrupted, // the source said that the user stopped the wait
};

// Gathers one line from a source read a byte at a time, so that nothing
// after the line is taken from it: up to the first LF or the end of the
// source, without the LF and a CR before it. Reading stops as soon as the
// line is known to be longer than maxLength, so an endless source (a device
// of zeros, a file of gigabytes without a line end) costs maxLength + 2
// bytes at most. readByte(char&) returns an EByteRead.
template <typename ReadByte>
[[nodiscard]] ELineGathered GatherLine(ReadByte readByte, std::size_t maxLength, std::string& strLine) {
    strLine.clear();
    for (;;) {
        char c = 0;
        switch (readByte(c)) {
        case EByteRead::Error:
            return ELineGathered::Failed;
        case EByteRead::Interrupted:
            return ELineGathered::Interrupted;
        case EByteRead::End:
            c = '\n';
            break;
        case EByteRead::Byte:
            break;
        }
        if (c == '\n') {
            break;
        }
        // One byte more than the limit may be the CR of a CR LF.
        if (strLine.size() > maxLength) {
            return ELineGathered::TooLong;
        }
        strLine += c;
    }
    if (!strLine.empty() && strLine.back() == '\r') {
        strLine.pop_back();
    }
    return strLine.size() > maxLength ? ELineGathered::TooLong : ELineGathered::Line;
}
