#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Runs `work` on the calling thread while it reads and writes `region`, the
// memory of a shared file mapping. When the file is shrunk beneath the
// mapping (by another program, or by this one to stop `work`), the next
// access past the file's end raises SIGBUS, which would end the process;
// here it ends `work` at once instead, and the result is false. `work` is
// left in the middle, its frames never unwound: it must hold nothing that
// needs destroying while it touches the region (plain decoding and checksum
// loops over the memory). What `work` throws comes out as it is.
//
// The SIGBUS handler is the process's only for the call: a SIGBUS that is
// not a fault of this thread in `region` (another thread's, another
// address, one sent by a program) goes to the disposition from before.
// One call at a time in the process.
[[nodiscard]] bool RunGuardingMapping(std::span<std::uint8_t> region, const std::function<void()>& work);
