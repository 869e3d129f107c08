#pragma once

#include <cstdint>
#include <functional>

#include "TargetDirectory.h"

// IWritableFile::FillInPlace for the new, empty regular file open for
// reading and writing at `descriptor` (see there): reserves the blocks,
// maps the file shared, fills it on a thread of its own while this one
// calls `whileFilling`, and lets the mapping go before it returns.
IWritableFile::EFill FillMappedFile(int descriptor, std::uint64_t size, const IWritableFile::Filler& fill,
                                    const std::function<void()>& whileFilling);
