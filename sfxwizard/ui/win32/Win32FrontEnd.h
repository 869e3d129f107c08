#pragma once

#include <memory>

#include "ui/FrontEnd.h"

// The wizard in the system's own dialogs and controls, on Windows.
[[nodiscard]] std::unique_ptr<CFrontEnd> CreateWin32FrontEnd();
