#pragma once

// Ctrl+C and Ctrl+Break on the console while the command line runs: from
// CatchConsoleInterrupt on, they only raise a flag, which the run takes
// between entries (TakeConsoleInterrupt returns it and clears it).
void CatchConsoleInterrupt();
[[nodiscard]] bool TakeConsoleInterrupt();
