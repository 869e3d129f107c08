/*
 * Holds one replaceable pointer per process-wide service. Each getter returns the installed
 * replacement, or the system's own object when none is installed. Each setter swaps in a new
 * pointer and returns the previous one, so the caller can put it back later.
 */
#include "Environment.h"
#include "FileSystem.h"
#include "FolderSource.h"
#include "ResourceSource.h"
#include "SystemServices.h"

// The process-wide services: the system's own unless a test or tool has
// installed a replacement. The program is single-threaded, so no lock.
namespace {
// Null means no replacement is installed. The pointers are not owned, so a replacement must
// outlive the time it stays installed.
IEnvironment* g_pEnvironment = nullptr;
IFileSystem* g_pFileSystem = nullptr;
IFolderSource* g_pFolderSource = nullptr;
IResourceSource* g_pResourceSource = nullptr;

// Passing nullptr restores the system object, because the getters fall back to it on null.
template <class T>
T* Exchange(T*& slot, T* replacement) {
    T* previous = slot;
    slot = replacement;
    return previous;
}
}  // namespace

IEnvironment& GetEnvironment() { return g_pEnvironment != nullptr ? *g_pEnvironment : SystemEnvironment(); }
IEnvironment* SetEnvironment(IEnvironment* replacement) { return Exchange(g_pEnvironment, replacement); }

IFileSystem& GetFileSystem() { return g_pFileSystem != nullptr ? *g_pFileSystem : SystemFileSystem(); }
IFileSystem* SetFileSystem(IFileSystem* replacement) { return Exchange(g_pFileSystem, replacement); }

IFolderSource& GetFolderSource() { return g_pFolderSource != nullptr ? *g_pFolderSource : SystemFolderSource(); }
IFolderSource* SetFolderSource(IFolderSource* replacement) { return Exchange(g_pFolderSource, replacement); }

IResourceSource& GetResourceSource() {
    return g_pResourceSource != nullptr ? *g_pResourceSource : SystemResourceSource();
}
IResourceSource* SetResourceSource(IResourceSource* replacement) { return Exchange(g_pResourceSource, replacement); }
