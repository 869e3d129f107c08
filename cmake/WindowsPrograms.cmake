# The Windows programs beside the Linux ones in bin/, where sfxpack --windows
# finds sfxwizard.exe without --stub and whence the installation and the
# Debian package take it. Either
#   -DSFX_WINDOWS_PROGRAMS=ON   cross-builds sfxwizard.exe and flashimg.exe
#                               with mingw-w64 in windows/ of this build folder;
#   -DSFX_WINDOWS_STUB=PATH     takes the sfxwizard.exe of a Windows build.
option(SFX_WINDOWS_PROGRAMS "Also cross-build sfxwizard.exe and flashimg.exe with mingw-w64 (into bin/)" OFF)
set(SFX_WINDOWS_STUB "" CACHE FILEPATH "A Windows stub (sfxwizard.exe of a Windows build) to put beside sfxpack")

if(SFX_WINDOWS_PROGRAMS AND SFX_WINDOWS_STUB)
  message(FATAL_ERROR "SFX_WINDOWS_PROGRAMS builds the Windows stub; SFX_WINDOWS_STUB names one: give only one")
endif()

if(SFX_WINDOWS_PROGRAMS)
  include(ExternalProject)
  # The same sources, configured as the Windows build of scripts/test.sh but
  # without its tests; only the two programs are built.
  ExternalProject_Add(windows_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DSFX_TESTS=OFF -DSFX_WERROR=${SFX_WERROR}
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target sfxwizard flashimg
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy <BINARY_DIR>/bin/sfxwizard.exe <BINARY_DIR>/bin/flashimg.exe
                    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
elseif(SFX_WINDOWS_STUB)
  add_custom_command(OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfxwizard.exe
                     COMMAND ${CMAKE_COMMAND} -E copy ${SFX_WINDOWS_STUB} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfxwizard.exe
                     DEPENDS ${SFX_WINDOWS_STUB}
                     COMMENT "Taking the Windows stub ${SFX_WINDOWS_STUB}")
  add_custom_target(windows_stub ALL DEPENDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfxwizard.exe)
endif()
