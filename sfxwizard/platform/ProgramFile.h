#pragma once

#include <string>

// The file name (without its folder) of the running program, or an empty
// string when the system cannot tell.
std::string GetProgramFileName();
