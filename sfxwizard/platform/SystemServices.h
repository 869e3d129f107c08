#pragma once

// The system's own implementation of each platform service, defined by the
// platform folder that the build picks (posix/ or win32/). Only the
// process-wide accessors use these; everything else asks GetEnvironment() & co.
class IEnvironment;
class IFileSystem;
class IFolderSource;
class IResourceSource;

IEnvironment& SystemEnvironment();
IFileSystem& SystemFileSystem();
IFolderSource& SystemFolderSource();
IResourceSource& SystemResourceSource();
