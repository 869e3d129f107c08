#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "EntryRules.h"

// Checks a ZIP payload as the stub will read it: the stub's own ZIP reader
// opens it; every entry passes the stub's entry rules with its name
// unchanged (no drive prefix, no leading "/", no backslash) and with a link
// target that stays inside the target folder; no two entries land on the
// same path, and no file stands where another entry needs a folder; with
// ETargetNames::Windows, every name is one that Windows holds as written
// and no two entries land on paths that are one path to Windows
// (WindowsNameFolding.h); with
// `checkData`, every entry's data is read through as the stub will (local
// header, data descriptor, sizes and CRC-32). Throws CPackError naming the
// source, the entry and the reason.
//
// Returns the sum of the entries' uncompressed sizes, the archive's
// RequiredSpace: saturated, never wrapped.
std::int64_t CheckPayload(std::span<const std::uint8_t> payload, const std::string& source, bool checkData,
                          ETargetNames names);
