# Tests of what ships for users: the sample scripts, the manual page, the completion and the
# install rules.

# Every sample script, run through a capture and compared with examples/expected/NAME.syx.
include(${CMAKE_CURRENT_LIST_DIR}/sample_scripts.cmake)
function(kelvane_example_test name)
  add_test(NAME example.${name}
           COMMAND ${CMAKE_COMMAND} -DKELVANE=$<TARGET_FILE:kelvane>
                   -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples -DNAME=${name}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/examples
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/run_example.cmake)
endfunction()
kelvane_captured_examples(example_scripts)
foreach(script ${example_scripts})
  get_filename_component(name ${script} NAME_WE)
  kelvane_example_test(${name})
endforeach()
# Every sample MIDI file (a setup Kelvane captured), sent as an item, against
# examples/expected/NAME.mid.syx.
file(GLOB example_midi_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.mid)
foreach(file ${example_midi_files})
  get_filename_component(name ${file} NAME)
  kelvane_example_test(${name})
endforeach()

# The optional tools of the tests are looked up when a test runs, not when the build is
# configured, so that a tool installed later is used without configuring again: each is a
# name (or a path) here.
set(KELVANE_GROFF groff CACHE STRING "The groff of the manual page test (a name or a path)")
set(KELVANE_DPKG_DEB dpkg-deb CACHE STRING "The dpkg-deb of the package test (a name or a path)")
set(KELVANE_LINTIAN lintian CACHE STRING "The lintian of the package test (a name or a path)")

# The manual page formats without a warning (skipped, with the reason, without groff).
add_test(NAME docs.man_page_formats_clean
         COMMAND ${CMAKE_COMMAND} -DGROFF=${KELVANE_GROFF} -DPAGE=${PROJECT_BINARY_DIR}/doc/kelvane.1
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/check_man_page.cmake)
set_tests_properties(docs.man_page_formats_clean PROPERTIES SKIP_REGULAR_EXPRESSION "^SKIP: ")

# The bash completion offers command names, type values, switches and files.
find_program(BASH bash)
if(BASH)
  add_test(NAME docs.bash_completion
           COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/completion_test.sh
                   ${KELVANE_GENERATED_DIR}/completion/kelvane.bash)
endif()

# cmake --install puts every file in place, and the installed program runs an installed
# example; CPack makes a Debian package of the same files.
add_test(NAME docs.install
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install -P
                 ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)
add_test(NAME docs.debian_package
         COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DDPKG_DEB=${KELVANE_DPKG_DEB} -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DLINTIAN=${KELVANE_LINTIAN} -DSOURCE=${PROJECT_SOURCE_DIR} -DALSA=${KELVANE_ALSA}
                 -DSTATIC_RUNTIME=${KELVANE_STATIC_RUNTIME} -DHARDENED=${KELVANE_HARDENED}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package -P
                 ${CMAKE_CURRENT_SOURCE_DIR}/check_package.cmake)
set_tests_properties(docs.debian_package PROPERTIES SKIP_REGULAR_EXPRESSION "^SKIP: ")

# How the tree configures without GoogleTest, without tests and without optional tools.
add_test(NAME docs.build_options
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/build_options -DCXX=${CMAKE_CXX_COMPILER}
                 -DMAKE=${CMAKE_MAKE_PROGRAM} -P ${CMAKE_CURRENT_SOURCE_DIR}/check_build_options.cmake)

# The sample scripts, the manual page, the README and the completion keep up with the
# command tables.
add_executable(kelvane_docs_tests ${CMAKE_CURRENT_SOURCE_DIR}/docs_test.cc)
target_link_libraries(kelvane_docs_tests PRIVATE kelvane_testing GTest::gtest GTest::gtest_main)
target_compile_definitions(kelvane_docs_tests PRIVATE KELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           KELVANE_GENERATED_DIR="${KELVANE_GENERATED_DIR}")
add_dependencies(kelvane_docs_tests kelvane_generated_files)
# ... and with the switch table.
target_sources(kelvane_docs_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/switch_docs_test.cc)
gtest_discover_tests(kelvane_docs_tests DISCOVERY_TIMEOUT 60)
# Both run the install scripts of the one build tree.
set_tests_properties(docs.install docs.debian_package PROPERTIES RESOURCE_LOCK kelvane_install)

# The examples that send a setup at boot and on plug-in: the udev rule parses and starts a
# unit that is beside it, and systemd-analyze verifies the unit (each skipped, with the
# reason, where python3 or systemd-analyze is missing).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME docs.udev_rule
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/check_boot_examples.py rule
                   ${PROJECT_SOURCE_DIR}/examples/boot/90-kelvane.rules)
  add_test(NAME docs.systemd_unit
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/check_boot_examples.py unit
                   ${PROJECT_SOURCE_DIR}/examples/boot/kelvane-setup@.service
                   $<TARGET_FILE:kelvane>)
  set_tests_properties(docs.systemd_unit PROPERTIES SKIP_REGULAR_EXPRESSION "^SKIP: ")
else()
  foreach(name docs.udev_rule docs.systemd_unit)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo
             "SKIP: python3 is not installed; the check of the boot examples needs it")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^SKIP: ")
  endforeach()
endif()
