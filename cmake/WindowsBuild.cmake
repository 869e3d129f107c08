# What the Windows cross-build needs beyond the toolchain file: the Wine
# runner for tests, and GoogleTest built from Debian's sources with the
# cross compiler (Debian ships no Windows build of it).

# ctest and test discovery run the programs under Wine, in a prefix of this
# build folder.
set(SFX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${SFX_WINE_PREFIX})

# zlib's archive, never its import library: no zlib1.dll beside a program.
set(ZLIB_USE_STATIC_LIBS ON)

enable_language(RC)

# No run-time type information in the Windows build: the stub asks no object
# for its type (thrown exceptions still carry theirs), and the type records of
# every polymorphic class and every std::function target would otherwise ride
# along in each archive. Set before GoogleTest, which then builds without it
# as well, so that every object agrees on the layout of the tables.
add_compile_options(-fno-rtti)

if(SFX_TESTS)
  set(SFX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: libgtest-dev)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${SFX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# Adds one test that runs a whole GoogleTest program under Wine: one Wine
# process per program instead of one per test case keeps the run short.
function(sfx_add_wine_gtest target)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 ${ARGN})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
endfunction()
