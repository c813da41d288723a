# Runs one sample script through a .syx capture and compares the bytes with its expected file.
# Called by ctest: cmake -DKELVANE=program -DEXAMPLES=folder -DNAME=script -DWORK=folder -P this
# Optional: -DEMULATOR=wine (runs a cross-built program), -DSCRIPT=name as given on the
# command line (default NAME), -DFROM=working directory (default EXAMPLES); -DSTANDIN=a
# stand-in winmm.dll and -DOUTPUT=midi:NAME: the program runs beside that DLL, sends to the
# output, and the bytes compared are those the DLL recorded.
file(MAKE_DIRECTORY ${WORK})
set(capture ${WORK}/${NAME}.syx)
set(expected ${EXAMPLES}/expected/${NAME}.syx)
file(REMOVE ${capture})

if(NOT DEFINED SCRIPT)
  set(SCRIPT ${NAME})
endif()
if(NOT DEFINED FROM)
  set(FROM ${EXAMPLES})
endif()
set(output ${capture})
if(DEFINED STANDIN)
  # Wine loads a winmm.dll found beside the program when told to take the native one.
  set(bin ${WORK}/${NAME}-bin)
  file(REMOVE_RECURSE ${bin})
  file(COPY ${KELVANE} ${STANDIN} DESTINATION ${bin})
  get_filename_component(program ${KELVANE} NAME)
  set(KELVANE ${bin}/${program})
  # No byte pause: the pacing is the real clock's, tested apart; the bytes are what counts.
  set(output ${OUTPUT} KELVANE_BYTE_PAUSE=0 WINEDLLOVERRIDES=winmm=n KELVANE_WINMM_RECORD=${capture})
endif()
# From the examples folder, as a user runs them: nested scripts are found there.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KELVANE_OUTPUT=${output} ${EMULATOR} ${KELVANE} ${SCRIPT}
  WORKING_DIRECTORY ${FROM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${NAME}: exit status ${status}\n${out}${err}")
endif()
if(out MATCHES "WARNING:" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME}: warnings or errors\n${out}${err}")
endif()
# A script is read as NAME.CFG; a sample MIDI file by its whole name.
if(NAME MATCHES "\\.mid$")
  set(read_as ${NAME})
else()
  set(read_as ${NAME}.CFG)
endif()
string(REPLACE "." "\\." read_as_pattern ${read_as})
if(NOT out MATCHES "Reading file [^\n]*${read_as_pattern}\\.")
  message(FATAL_ERROR "${NAME}: the script was not read\n${out}")
endif()
if(NOT EXISTS ${expected})
  message(FATAL_ERROR "${NAME}: no expected file ${expected}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${capture} ${expected}
                RESULT_VARIABLE different)
if(different)
  file(READ ${capture} got HEX)
  file(READ ${expected} want HEX)
  message(FATAL_ERROR "${NAME}: bytes differ\n sent:     ${got}\n expected: ${want}")
endif()
