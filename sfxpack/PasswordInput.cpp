#include "PasswordInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "PackErrors.h"
#include "StringHelpers.h"

void ReadPasswordFile(const std::string& path, CSecretText& password) {
    const bool fromStdin = path == "-";
    const std::string source = fromStdin ? "standard input" : "'" + path + "'";
    const int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw CPackError(SystemErrorText("cannot read the password file " + source, errno));
    }
    // Byte by byte, so that nothing after the first line is consumed from a
    // pipe, and the secret sits in one buffer that is wiped at the end.
    std::vector<char> line;
    line.reserve(1024);
    int error = 0;
    for (char c = 0;;) {
        const ssize_t count = read(fd, &c, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = errno;
        }
        if (count <= 0 || c == '\n') {
            break;
        }
        line.push_back(c);
    }
    if (!fromStdin) {
        close(fd);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    password.Assign(line.data(), line.size());
    SecureZero(line.data(), line.capacity());
    if (error != 0) {
        password.Wipe();
        throw CPackError(SystemErrorText("cannot read the password file " + source, error));
    }
}

void CheckPassword(const std::string& password) {
    if (password.find('\0') != std::string::npos) {
        throw CUsageError("the password must not contain a NUL byte");
    }
    if (std::all_of(password.begin(), password.end(), IsSpace)) {
        throw CUsageError("the password is empty");
    }
}
