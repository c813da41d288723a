# Installs the build into a fresh prefix, checks that every file is in place, and runs an
# installed sample script by its full path through a capture.
# Called by ctest: cmake -DBUILD=dir -DSOURCE=dir -DWORK=dir -P this
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed: ${status}\n${err}")
endif()

foreach(path bin/kelvane share/man/man1/kelvane.1.gz share/bash-completion/completions/kelvane
             share/doc/kelvane/copyright share/doc/kelvane/changelog.gz)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${prefix}/share/doc/kelvane/copyright
                        ${SOURCE}/LICENSE
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "share/doc/kelvane/copyright is not the LICENSE")
endif()

# The manual page as gzip -9n makes it: deflate, no file name, no time stamp, best compression.
file(READ ${prefix}/share/man/man1/kelvane.1.gz header LIMIT 9 HEX)
if(NOT header MATCHES "^1f8b08[0-9a-f][0-7]0000000002$")
  message(FATAL_ERROR "the manual page is not compressed by gzip -9n: header ${header}")
endif()
execute_process(COMMAND gzip -dc ${prefix}/share/man/man1/kelvane.1.gz OUTPUT_VARIABLE page
                RESULT_VARIABLE status)
# It names the sample scripts where this install put them, and nothing is left to configure.
string(FIND "${page}" "${prefix}/share/kelvane/examples/XG.CFG" examples_named)
string(REGEX MATCH "@[A-Z_]+@" left "${page}")
if(NOT status STREQUAL "0" OR examples_named EQUAL -1 OR left)
  message(FATAL_ERROR "the installed manual page does not name ${prefix}/share/kelvane/examples "
                      "(gzip status ${status}, left unconfigured: ${left})")
endif()

file(GLOB shipped RELATIVE ${SOURCE}/examples ${SOURCE}/examples/*.CFG)
file(GLOB_RECURSE installed RELATIVE ${prefix}/share/kelvane/examples
     ${prefix}/share/kelvane/examples/*)
list(SORT shipped)
list(SORT installed)
if(NOT shipped STREQUAL installed)
  message(FATAL_ERROR "installed examples: ${installed}\nexpected: ${shipped}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KELVANE_OUTPUT=${WORK}/xg.syx ${prefix}/bin/kelvane
          ${prefix}/share/kelvane/examples/XG.CFG
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/xg.syx
                        ${SOURCE}/examples/expected/XG.syx
                RESULT_VARIABLE different)
if(NOT status STREQUAL "0" OR different)
  message(FATAL_ERROR "the installed program on the installed XG.CFG: status ${status}, "
                      "bytes differ: ${different}\n${out}${err}")
endif()
