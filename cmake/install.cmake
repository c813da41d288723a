# Install rules and the Debian package: the program, its manual page, the sample scripts and
# the bash completion.
include(GNUInstallDirs)

install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/kelvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane/examples
        FILES_MATCHING PATTERN "*.CFG"
        PATTERN expected EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/completion/kelvane.bash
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
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvane sends MIDI data through an MPU-401 interface in UART mode, or to an ALSA raw \
MIDI device or sequencer port, a device file or a capture file, and knows named commands of XG wavetable synthesizers: operating \
mode, bank select, master volume, the A/D input parts, reverb and chorus. Commands, raw hex \
data and script files are given on the command line; sample scripts are included.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps where it is installed (package dpkg-dev).
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  if(KELVANE_ALSA)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libasound2")
  endif()
endif()
include(CPack)
