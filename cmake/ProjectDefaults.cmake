# Compiler settings shared by every target of the project.

set(SFX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                 -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
                 -Wformat=2 -Wimplicit-fallthrough)

# Each function and object in a section of its own, so that a program linked
# with --gc-sections (the stub, which every archive carries) keeps only what
# it calls.
add_compile_options(-ffunction-sections -fdata-sections)

if(SFX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Applies the project's warnings to one of its own targets (third-party code
# is never compiled here, so this covers everything we build).
function(sfx_target_defaults target)
  target_compile_options(${target} PRIVATE ${SFX_WARNINGS})
  if(SFX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The parts of the stub whose speed no user can notice (the wizard, its
# front-ends, the command line) are optimised for size, with -Oz: every
# archive carries them. The engine, the cipher and the ZIP reader keep -O2
# (on Windows only the table cipher: zlib does the inflating there).
#
# The stub is also linked with link-time optimisation across its own
# libraries (see sfxwizard/wizard), by GCC in optimised builds: the objects
# of those libraries carry the compiler's intermediate code beside their
# machine code, which every other program links as usual (-fno-lto; the
# compiler would otherwise optimise each test program's link as well). Each
# function keeps the optimisation level it was compiled with.
set(SFX_STUB_LTO $<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>)
add_link_options($<${SFX_STUB_LTO}:-fno-lto>)
function(sfx_stub_library target)
  target_compile_options(${target} PRIVATE $<${SFX_STUB_LTO}:-flto -ffat-lto-objects>)
endfunction()
function(sfx_optimize_for_size target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Oz>)
  sfx_stub_library(${target})
endfunction()
