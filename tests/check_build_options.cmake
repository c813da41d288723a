# Configures the source tree afresh in WORK the ways a user or packager does, and checks
# what each gives: without GoogleTest the tests are left out (and only an explicit
# KELVANE_BUILD_TESTS=ON is an error), a build without tests builds the program, its manual
# page and its completion only, and a test whose tool is missing is defined and skipped with
# the reason.
# Called by ctest: cmake -DSOURCE=dir -DWORK=dir -DCXX=compiler -DMAKE=make -P this
cmake_policy(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})

function(configure name)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name}
                          -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_MAKE_PROGRAM=${MAKE} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

# No GoogleTest: the default leaves the tests out and says so; ON asks for them and fails.
configure(no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
if(NOT status STREQUAL "0" OR NOT out MATCHES "Tests: left out, GoogleTest not found")
  message(FATAL_ERROR "without GoogleTest the default configure must pass, tests left out:\n${out}")
endif()
configure(no_gtest_required -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DKELVANE_BUILD_TESTS=ON)
if(status STREQUAL "0")
  message(FATAL_ERROR "KELVANE_BUILD_TESTS=ON without GoogleTest must fail:\n${out}")
endif()

# Without tests, "all" builds the program, the manual page and the completion (with the
# tool that writes it from the command table), and nothing of the tests, fuzzing or bench:
# the targets that CMake's own "all" reaches, followed through its Makefile2.
file(STRINGS ${WORK}/no_gtest/CMakeFiles/Makefile2 rules REGEX "^[^# ][^:]*: [^ ]+$")
set(reached all)
set(queue all)
while(queue)
  list(POP_FRONT queue node)
  foreach(rule IN LISTS rules)
    if(rule MATCHES "^([^:]+): (.+)$" AND CMAKE_MATCH_1 STREQUAL node AND
       NOT CMAKE_MATCH_2 IN_LIST reached)
      list(APPEND reached ${CMAKE_MATCH_2})
      list(APPEND queue ${CMAKE_MATCH_2})
    endif()
  endforeach()
endwhile()
set(built)
foreach(node IN LISTS reached)
  if(node MATCHES "([A-Za-z0-9_]+)[.]dir/all$")
    list(APPEND built ${CMAKE_MATCH_1})
  endif()
endforeach()
foreach(target kelvane kelvane_doc_lists kelvane_generated_files)
  if(NOT target IN_LIST built)
    message(FATAL_ERROR "a build without tests does not build ${target}: ${built}")
  endif()
endforeach()
foreach(target kelvane_testing kelvane_fuzz_checks pacing_bench kelvane_no_alsa kelvane_static)
  if(target IN_LIST built)
    message(FATAL_ERROR "a build without tests builds ${target}: ${built}")
  endif()
endforeach()

# A tool the tests need that is not installed: the test is there, and skipped with the reason.
configure(no_tools -DKELVANE_GROFF=${WORK}/no/groff -DKELVANE_DPKG_DEB=${WORK}/no/dpkg-deb)
if(NOT status STREQUAL "0" OR NOT out MATCHES "Tests: built")
  message(FATAL_ERROR "configure with tests: ${status}\n${out}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/no_tools
                        -R "^docs[.](man_page_formats_clean|debian_package)$" -V
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(expected "SKIP: groff is not installed" "SKIP: dpkg-deb is not installed"
                 "docs.man_page_formats_clean [(]Skipped[)]" "docs.debian_package [(]Skipped[)]")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "expected ${expected} in the summary:\n${out}${err}")
  endif()
endforeach()

# A tool installed after the build was configured is used by the next run of the test, with
# no configure in between (a stand-in groff that formats without a message).
file(MAKE_DIRECTORY ${WORK}/no)
file(WRITE ${WORK}/no/groff "#!/bin/sh\nexit 0\n")
file(CHMOD ${WORK}/no/groff PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/no_tools
                        -R "^docs[.]man_page_formats_clean$"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR out MATCHES "Skipped" OR NOT out MATCHES "1 tests passed|100% tests passed")
  message(FATAL_ERROR "the groff installed after configuring is not used:\n${out}${err}")
endif()
