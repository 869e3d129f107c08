#pragma once

#include <string>

#include "Console.h"
#include "LineGatherer.h"

// What ReadSecretLine makes of a gathered line, on every system: the result,
// the reason for the user (naming the source; strReadError is the system's
// text for a failed read), and no trace left of a line that is not taken.
[[nodiscard]] ESecretLine SecretLineOutcome(ELineGathered gathered, const std::string& strSource,
                                            const std::string& strReadError, std::string& strLine,
                                            std::string& strError);
