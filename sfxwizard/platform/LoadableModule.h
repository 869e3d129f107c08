#pragma once

#include <cstdint>
#include <span>
#include <string>

// A shared module loaded from bytes in memory, without a file on disk (the
// stub carries its graphical front-end this way). Returns the address of
// the module's symbol pszEntry, or nullptr with a one-line reason in
// strWhyNot (the loader's own message: a library the module needs that is
// missing, say). The module stays loaded until the process ends.
[[nodiscard]] void* LoadModuleFromMemory(std::span<const std::uint8_t> image, const char* pszName,
                                         const char* pszEntry, std::string& strWhyNot);
