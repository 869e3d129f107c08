#pragma once

#include "PackOptions.h"

// What the command line asks sfxpack to do.
enum class ECommand { Pack, ShowHelp, ShowVersion };

// Parses the arguments into options. Throws CUsageError for an unknown
// option, a missing or surplus argument, a value that the archive project
// cannot hold, or options that contradict each other. The argument of
// --password is copied and then overwritten in argv, so that the process list
// stops showing it as soon as possible.
ECommand ParseCommandLine(int argc, char** argv, CPackOptions& options);

// The manual page printed by --help.
extern const char* const HelpText;
