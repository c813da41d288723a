# What kelvane.exe says of its outputs on Windows, beside the stand-in winmm.dll: the list
# shows the MIDI output by number and name, the I/O ports are out of reach (status 1), and
# an unknown MIDI output is an error line (status 1).
# Called by ctest: cmake -DEMULATOR=wine -DKELVANE=exe -DSTANDIN=dll -DWORK=folder -P this
file(REMOVE_RECURSE ${WORK})
file(COPY ${KELVANE} ${STANDIN} DESTINATION ${WORK})
get_filename_component(program ${KELVANE} NAME)

function(run expected_status expected_out expected_err)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEDLLOVERRIDES=winmm=n ${EMULATOR} ${WORK}/${program}
            ${ARGN}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status OR NOT out MATCHES "${expected_out}" OR
     NOT err STREQUAL expected_err)
    message(FATAL_ERROR "${ARGN}: status ${status} (want ${expected_status})\n"
                        "out: ${out}\nerr: ${err}\nwant err: ${expected_err}")
  endif()
endfunction()

run(0 "Outputs:\n  midi:0  Kelvane Stand-in\n" "" /L)
# An input that goes with no output is listed as the --input that reaches it.
set(ENV{KELVANE_WINMM_INPUTS} "Kelvane Stand-in|Kelvane Return")
run(0 "Outputs:\n  midi:0  Kelvane Stand-in\n  --input=midi:1  Kelvane Return [(]an input without an output of its name[)]\n" "" /L)
unset(ENV{KELVANE_WINMM_INPUTS})
set(choose "Choose an output with /O=NAME: kelvane --list shows them, /O=setup.syx captures to a file.\n")
run(1 "Using port 0x330\\." "ERROR: cannot access I/O ports 0x330 and 0x331: not supported on this platform\n${choose}"
    /O=port 90 3C 7F)
run(1 "" "ERROR: cannot open output \"midi:Roland\": no such MIDI output (see --list)\n${choose}"
    /O=midi:Roland 90 3C 7F)
