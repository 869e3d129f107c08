#pragma once

#include <string>

#include "ScopedOverride.h"

// The process's environment: its variables and its current directory.
class IEnvironment {
public:
    virtual ~IEnvironment() = default;

    // False when the variable is not set; an empty value is a value.
    virtual bool GetVariable(const char* name, std::string& value) const = 0;

    // The absolute current directory as the system reports it (no trailing
    // separator except for the root). False when it cannot be obtained.
    virtual bool GetCurrentDirectory(std::string& directory) const = 0;

    // The home directory of the user named `user` (empty: the user running
    // the program) from the system's user database, not from $HOME. False
    // when there is no such user or the system keeps no such record.
    virtual bool GetUserHome(const std::string& user, std::string& home) const = 0;
};

// The environment that the core consults; the system's own unless replaced.
IEnvironment& GetEnvironment();
// Installs a replacement (nullptr: the system's own) and returns the previous one.
IEnvironment* SetEnvironment(IEnvironment* replacement);

using CScopedEnvironment = CScopedOverride<IEnvironment, &SetEnvironment>;
