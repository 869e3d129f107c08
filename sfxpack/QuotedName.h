#pragma once

#include <string>

// A name for a message, in single quotes, with the bytes that a terminal
// would act on (control characters, DEL) shown as \xNN.
[[nodiscard]] std::string QuotedName(const std::string& name);
