#pragma once

#include <cstdint>
#include <span>
#include <string>

// The running program's own executable file, found and checked on Linux.
//
// /proc/self/exe is the file that the kernel runs, whatever became of its
// name since. Without /proc (a chroot, a slim container) the program falls
// back on the path it was started by, which the kernel keeps for it
// (getauxval(AT_EXECFN); the free-form argv[0] is never used). That path
// may name another file by now, so the file found there is taken only when
// its code is the code that runs (IsImageOfThisProgram), and never for a
// program that runs with another user's rights (AT_SECURE: set-user-ID,
// set-group-ID, file capabilities), whose starter chose the path and could
// swap it for a file of theirs. Whoever starts an ordinary program chooses
// its path anyway: the fallback gives them nothing that starting the other
// file would not. What it cannot tell apart is another archive made with
// the same stub and swapped in at the path between the start and the read
// by someone with write access to its folder; /proc is the only cure.

// The file mapped read-only for the life of the process; empty, with a
// sentence for the user in strWhyNot, when it cannot be found.
[[nodiscard]] std::span<const std::uint8_t> MapProgramFile(std::string& strWhyNot);

// Whether `file`, the bytes of an executable, holds the code and read-only
// data that this process runs: its segments without write access are
// compared with the program's own in memory. A copy of the same build
// passes; any other program or file does not.
[[nodiscard]] bool IsImageOfThisProgram(std::span<const std::uint8_t> file);
