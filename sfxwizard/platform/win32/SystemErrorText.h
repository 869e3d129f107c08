#pragma once

#include <string>

#include "Win32Api.h"

// The system's own words for an error code ("There is not enough space on
// the disk."), in the user's language, without the line break that ends
// them; "error N" when the system has none, and empty for ERROR_SUCCESS (no
// error, so no reason to give).
std::string SystemErrorText(DWORD nError);
