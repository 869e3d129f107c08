#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ui/FrontEnd.h"

// The graphical front-end from the module that the stub carries (deflated
// by the build, see ui/fltk/EmbedModule.cpp): inflates it, loads it from
// memory and asks it for a front-end. nullptr, with a one-line reason in
// strWhyNot, when there is no module, it cannot be loaded (an X library
// missing) or it cannot open the display.
[[nodiscard]] std::unique_ptr<CFrontEnd> LoadGraphicalFrontEnd(std::span<const std::uint8_t> deflatedModule,
                                                               std::string& strWhyNot);

// The module as the build embedded it; empty in a build without one.
[[nodiscard]] std::span<const std::uint8_t> EmbeddedGraphicalModule();
