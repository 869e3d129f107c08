#pragma once

#include <string>

#include "ScopedOverride.h"

// Opens a file with its default application, or a folder in the file
// manager: what the finish page does with the auto-run file.
class IShellOpener {
public:
    virtual ~IShellOpener() = default;

    // Opens the file or folder at `path`, which is handed on as one argument,
    // never through a shell. True when the opener could be started and did
    // not report a failure.
    virtual bool Open(const std::string& path) = 0;

    // Whether anything here can open files at all: false when the program
    // that opens them is missing. True unless an opener knows better.
    [[nodiscard]] virtual bool IsAvailable() const { return true; }
};

// The opener that the wizard uses; the system's own unless replaced.
IShellOpener& GetShellOpener();
// Installs a replacement (nullptr: the system's own) and returns the previous one.
IShellOpener* SetShellOpener(IShellOpener* replacement);

using CScopedShellOpener = CScopedOverride<IShellOpener, &SetShellOpener>;

// The system's own opener, defined by the platform folder.
IShellOpener& SystemShellOpener();
