# What `cmake --install` puts where, the manual pages made from the
# programs' --help, and the Debian package (cpack -G DEB).
#   bin/                      sfxpack, flashimg
#   libexec/sfxpack/          the stubs: sfxwizard, and sfxwizard.exe where
#                             bin/ of the build has it (WindowsPrograms.cmake)
#   share/man/man1/           sfxpack.1, flashimg.1, sfxwizard.1
#   share/doc/sfxwizard-suite README.md, docs/, the examples

if(WIN32)
  # A Windows build installs its two programs; sfxpack runs on Linux.
  install(TARGETS flashimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS sfxwizard RUNTIME DESTINATION ${SFX_STUB_INSTALL_DIR})
  return()
endif()

install(TARGETS sfxpack flashimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sfxwizard RUNTIME DESTINATION ${SFX_STUB_INSTALL_DIR})
install(PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sfxwizard.exe DESTINATION ${SFX_STUB_INSTALL_DIR} OPTIONAL)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR} PATTERN "*.htp" EXCLUDE)

# The manual pages, each made from its program's --help (scripts/help-to-man.py),
# so that the help is their one source. A cross build cannot run its programs;
# the sanitizer and fuzz builds install nothing.
if(NOT CMAKE_CROSSCOMPILING AND NOT SFX_SANITIZE AND NOT SFX_FUZZ)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(SFX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(SFX_MAN_PAGES)
  foreach(page_spec
          "sfxpack|write a self-extracting archive for the sfxwizard stub"
          "flashimg|pack the files of a small web site into a flash image of HTTP responses"
          "sfxwizard|the options of a self-extracting archive written by sfxpack")
    string(REPLACE "|" ";" page_parts "${page_spec}")
    list(GET page_parts 0 program)
    list(GET page_parts 1 summary)
    add_custom_command(
      OUTPUT ${SFX_MAN_DIR}/${program}.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SFX_MAN_DIR}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/help-to-man.py --program $<TARGET_FILE:${program}>
              --name ${program} --summary "${summary}" --version ${PROJECT_VERSION} --output ${SFX_MAN_DIR}/${program}.1
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/scripts/help-to-man.py
      COMMENT "Writing the manual page ${program}(1) from ${program} --help")
    list(APPEND SFX_MAN_PAGES ${SFX_MAN_DIR}/${program}.1)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${SFX_MAN_PAGES})
  install(FILES ${SFX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sfxwizard-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-extracting archives with an installation wizard, and flash images of web sites")
set(CPACK_PACKAGE_DESCRIPTION "sfxpack packs a folder or a ZIP file into a self-extracting archive for\n\
Linux or Windows whose stub leads the user through an installation wizard\n\
(graphical, on the terminal, or unattended from the command line).\n\
flashimg packs the files of a small web site into one flash image of\n\
ready-made HTTP responses for an embedded web server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "sfxwizard suite developers <sfxwizard-suite@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link against, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
