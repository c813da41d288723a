# Formats the manual page with every groff warning on; any message at all fails the test.
# Called by ctest: cmake -DGROFF=groff -DPAGE=kelvane.1 -P this
find_program(groff NAMES ${GROFF} NO_CACHE)
if(NOT groff)
  message("SKIP: groff is not installed (Debian: groff-base)")
  return()
endif()
execute_process(
  COMMAND ${groff} -t -man -ww -z ${PAGE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}: status ${status}\n${out}${err}")
endif()
