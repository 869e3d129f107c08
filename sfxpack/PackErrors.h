#pragma once

#include <stdexcept>
#include <string>

// A command line that cannot be acted on: sfxpack exits with status 2 and
// points to --help.
class CUsageError : public std::runtime_error {
public:
    explicit CUsageError(const std::string& text) : std::runtime_error(text) {}
};

// Any other failure (an unreadable file, a source that cannot be zipped, an
// output that cannot be written): sfxpack exits with status 1.
class CPackError : public std::runtime_error {
public:
    explicit CPackError(const std::string& text) : std::runtime_error(text) {}
};

// "<what>: <strerror(errno)>" for a failed system call.
std::string SystemErrorText(const std::string& what, int error);
