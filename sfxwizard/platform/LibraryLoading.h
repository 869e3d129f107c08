#pragma once

// Restricts the libraries that the process may load on demand to the
// system's own folder, so a library planted beside a downloaded program is
// never loaded. Called first thing in main, before anything loads one.
// True when the restriction is in force (always on systems that do not
// search the program's folder).
bool RestrictLibraryLoading();
