// A library that a test plants beside a program: it must never be loaded
// by the search that the program restricts itself to.
extern "C" __declspec(dllexport) int SfxPlantedLibrary() { return 1; }
