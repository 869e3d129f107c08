# Cross-builds the Windows programs on Debian with mingw-w64 (the posix
# thread model, which the C++ threads of GoogleTest need).
#   cmake -S . -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SFX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SFX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SFX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SFX_MINGW_PREFIX}-windres)

# Libraries and headers come only from the mingw-w64 tree (zlib from
# libz-mingw-w64-dev); programs such as Python from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SFX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: no libstdc++, libgcc or libwinpthread DLL may sit beside
# a program, and a self-extracting archive travels alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
