/*
 * Holds the installed opener in one global pointer; while it is null, GetShellOpener falls back to
 * the system's own.
 */
#include "ShellOpener.h"

namespace {
IShellOpener* g_pShellOpener = nullptr;
}  // namespace

IShellOpener& GetShellOpener() { return g_pShellOpener != nullptr ? *g_pShellOpener : SystemShellOpener(); }

IShellOpener* SetShellOpener(IShellOpener* replacement) {
    IShellOpener* previous = g_pShellOpener;
    g_pShellOpener = replacement;
    return previous;
}
