#include "LibraryLoading.h"

// The dynamic loader never searches the program's own folder unless the
// program asks for it (no $ORIGIN in the run path): nothing to restrict.
bool RestrictLibraryLoading() { return true; }
