# Install rules and the Debian package: the program, its manual page, the sample scripts and
# the bash completion.
include(GNUInstallDirs)

# The manual page names the folder of the sample scripts under the prefix it is installed to.
# The page in the build tree (for its tests) takes the configured prefix; the installed one
# takes the prefix of the install itself (cpack installs to /usr, cmake --install to any
# --prefix), so it is configured when installing.
set(KELVANE_EXAMPLES ${CMAKE_INSTALL_FULL_DATADIR}/kelvane/examples)
configure_file(${PROJECT_SOURCE_DIR}/doc/kelvane.1.in ${PROJECT_BINARY_DIR}/doc/kelvane.1 @ONLY)
if(IS_ABSOLUTE ${CMAKE_INSTALL_DATADIR})
  set(installed_examples ${CMAKE_INSTALL_DATADIR}/kelvane/examples)
else()
  set(installed_examples "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/kelvane/examples")
endif()

# Installs `source` compressed as Debian wants it (gzip -9n: best compression, no file name or
# time stamp in the header), as DESTINATION/NAME.gz; a CONFIGURE source has its @VARIABLES@
# replaced first, at install time.
function(kelvane_install_gzipped source name destination)
  cmake_parse_arguments(PARSE_ARGV 3 arg CONFIGURE "" "")
  set(staged ${PROJECT_BINARY_DIR}/doc/install/${name})
  if(arg_CONFIGURE)
    set(copy "configure_file(${source} ${staged} @ONLY)")
  else()
    set(copy "configure_file(${source} ${staged} COPYONLY)")
  endif()
  install(CODE "
    set(PROJECT_VERSION ${PROJECT_VERSION})
    set(KELVANE_EXAMPLES \"${installed_examples}\")
    ${copy}
    execute_process(COMMAND gzip -9nf ${staged} RESULT_VARIABLE status)
    if(NOT status STREQUAL 0)
      message(FATAL_ERROR \"gzip -9nf ${staged}: \${status}\")
    endif()")
  install(FILES ${staged}.gz DESTINATION ${destination})
endfunction()

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
kelvane_install_gzipped(${PROJECT_SOURCE_DIR}/doc/kelvane.1.in kelvane.1 ${CMAKE_INSTALL_MANDIR}/man1
                        CONFIGURE)
# The licence as Debian's copyright file, and the changelog that every package carries.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
kelvane_install_gzipped(${PROJECT_SOURCE_DIR}/doc/changelog changelog ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane/examples
        FILES_MATCHING PATTERN "*.CFG"
        PATTERN expected EXCLUDE
        PATTERN boot EXCLUDE)  # the udev rule and unit are the system's, copied by hand
install(FILES ${KELVANE_GENERATED_DIR}/completion/kelvane.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kelvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane")
# A packager names the real maintainer with -DKELVANE_MAINTAINER="Name <address>".
set(KELVANE_MAINTAINER "Kelvane maintainers <maintainers@kelvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KELVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "send MIDI data and XG synthesizer commands through an MPU-401 interface")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvane sends MIDI data through an MPU-401 interface in UART mode, or to an
ALSA raw MIDI device or sequencer port, a device file or a capture file, and
knows named commands of XG wavetable synthesizers: operating mode, bank select,
master volume, the A/D input parts, reverb, chorus and variation, the sixteen
parts, any XG parameter by address, and GS effects and parameters. It listens
too: it asks for the synthesizer's identity, parameters and bulk dumps and
saves what arrives, and --explain reads a capture or a MIDI file back as a
script of named commands. Commands, raw hex data and script files are given on
the command line; sample scripts are included.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps where it is installed (package dpkg-dev),
# with `file`, which CPack runs to find the binaries.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KELVANE_FILE_COMMAND file)
if(DPKG_SHLIBDEPS AND KELVANE_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without it, the libraries the program links dynamically (the C++ runtime is linked in
  # unless the build is instrumented).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  if(NOT KELVANE_STATIC_RUNTIME)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6, libgcc-s1")
  endif()
  if(KELVANE_ALSA)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libasound2")
  endif()
endif()
include(CPack)
