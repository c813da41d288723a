# Long messages a driver does not finish, through the stand-in winmm.dll: one it refuses
# (more than the 64 KiB it takes) is one error line and leaves no header prepared; one it
# never marks done is cut by a break (SIGINT, which Wine makes a Ctrl-C), which ends the run
# with 255 and no error line, the device let go. The stand-in has no input here.
# Called by ctest: cmake -DEMULATOR=wine -DKELVANE=exe -DSTANDIN=dll -DWORK=folder -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${KELVANE} ${STANDIN} DESTINATION ${WORK})
get_filename_component(program ${KELVANE} NAME)
set(log ${WORK}/calls.log)
set(record ${WORK}/sent.bin)

function(check what got want)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${what}:\n${got}\nwant:\n${want}")
  endif()
endfunction()

# A SysEx of 70,006 bytes, then a note that must not follow it.
string(REPEAT "01" 70000 data)
set(big "F0 43 10 4C ${data} 00 F7")
string(REPLACE "01" " 01" big "${big}")
file(WRITE ${WORK}/BIG.CFG "${big}\r\n90 3C 7F\r\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEDLLOVERRIDES=winmm=n KELVANE_WINMM_INPUTS=none
          KELVANE_WINMM_LONG=refuse
          KELVANE_WINMM_LOG=${log} KELVANE_WINMM_RECORD=${record} ${EMULATOR} ${WORK}/${program}
          -q /O=midi:0 --byte-pause=0 BIG
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
check("refused: the status" "${status}" "1")
string(REGEX MATCHALL "ERROR:[^\n]*\n" errors "${err}")
check("refused: one error line" "${errors}"
      "ERROR: cannot write output \"midi:0\": stand-in error 11\n")
file(READ ${log} calls)
check("refused: the header let go before the close" "${calls}"
      "prepare\nlong refused\nunprepare\nclose, 0 prepared\n")
if(EXISTS ${record})
  file(SIZE ${record} sent)
  check("refused: nothing sent after it" "${sent}" "0")
endif()

# Held: the break comes once the stand-in has the message, to the Wine process itself (the
# loader runs the program in its own process). The program could end without holding: the
# loop looks no longer than the process lives.
file(REMOVE ${log} ${record})
list(GET EMULATOR -1 wine)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEDLLOVERRIDES=winmm=n KELVANE_WINMM_INPUTS=none
          KELVANE_WINMM_LONG=hold
          KELVANE_WINMM_LOG=${log} KELVANE_WINMM_RECORD=${record}
          sh -c "${wine} ./${program} -q /O=midi:0 F0 43 10 4C 00 00 7E 00 F7 90 3C 7F & pid=$!
                 while kill -0 $pid 2>/dev/null && ! grep -q held ${log} 2>/dev/null; do
                   sleep 0.05
                 done
                 kill -INT $pid 2>/dev/null; wait $pid"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
check("held: the status" "${status}" "255")
check("held: no error line for the message the break cut" "${err}" "")
file(READ ${log} calls)
check("held: the device let go with the header still the driver's" "${calls}"
      "prepare\nlong held\nclose, 1 prepared\n")
file(READ ${record} sent HEX)
check("held: the SysEx went, the note after it did not" "${sent}" "f043104c00007e00f7")
