# Listening on Windows, through the stand-in winmm.dll: the input of the output's name is
# opened beside it, and what it sends once the output has taken the request comes back as
# the answer (--identify) or into the receive file, a SysEx longer than all the input
# buffers together whole; --input chooses another input; an output with no input cannot
# receive; a break ends the wait for an answer.
# Called by ctest: cmake -DEMULATOR=wine -DKELVANE=exe -DSTANDIN=dll -DWORK=folder -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${KELVANE} ${STANDIN} DESTINATION ${WORK})
get_filename_component(program ${KELVANE} NAME)
set(log ${WORK}/calls.log)
set(record ${WORK}/sent.bin)

# Runs the program beside the stand-in with the variables before "--" and the arguments
# after it; sets status, out, err and calls (the stand-in's log) in the caller.
function(kelvane)
  list(FIND ARGN "--" split)
  list(SUBLIST ARGN 0 ${split} variables)
  math(EXPR after "${split} + 1")
  list(SUBLIST ARGN ${after} -1 arguments)
  file(REMOVE ${log} ${record})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env WINEDLLOVERRIDES=winmm=n KELVANE_WINMM_LOG=${log}
            KELVANE_WINMM_RECORD=${record} ${variables} ${EMULATOR} ${WORK}/${program} -q
            ${arguments}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(calls "")
  if(EXISTS ${log})
    file(READ ${log} calls)
  endif()
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(calls "${calls}" PARENT_SCOPE)
endfunction()

# Fails the test (and goes on) unless `condition`, CMake's if() code, holds.
function(expect what condition)
  cmake_language(EVAL CODE "if(${condition})\n set(held TRUE)\nendif()")
  if(NOT held)
    message(SEND_ERROR "${what}: not ${condition}\nstatus ${status}\nout: ${out}\nerr: ${err}\n"
                       "calls: ${calls}")
  endif()
endfunction()

set(identity "F0 7E 10 06 02 43 00 44 21 02 01 00 00 7F F7")
# As a pattern: the parentheses as they are.
set(shown "Identity: manufacturer 43 [(]Yamaha[)], family 00 44, model 21 02, version 01 00 00 7F")

# --- The identity, from the input of the output's own name, answered after the request.
kelvane("KELVANE_WINMM_ANSWER=FE ${identity}" -- /O=midi:0 --identify)
expect("identity" "status EQUAL 0 AND err STREQUAL \"\"")
expect("identity shown" "out MATCHES \"${shown}\"")
expect("the input of the same name opened and let go" "calls MATCHES \"^in open 0\\n.*in close\\n\"")

# --- A receive file: a note, then a SysEx of 10,006 bytes, more than the 8 KiB of input
# buffers, which get through only if each is handed back as it fills; and the answer comes
# only after the second message.
string(REPEAT " 55" 10000 data)
set(dump "F0 43 00 7E${data} 00 F7")
kelvane("KELVANE_WINMM_ANSWER=90 3C 7F ${dump}" KELVANE_WINMM_ANSWER_AFTER=2 --
        /O=midi:kelvane --receive=dump.syx --timeout=300 F0 43 10 4C 00 00 7E 00 F7 90 3C 7F)
expect("receive" "status EQUAL 0 AND err STREQUAL \"\"")
expect("the stand-in sent it all" "calls MATCHES \"in: answered\"")
file(READ ${WORK}/dump.syx received HEX)
string(REPLACE " " "" want "90 3C 7F ${dump}")
string(TOLOWER "${want}" want)
expect("every byte received, in order" "received STREQUAL want")

# --- Another input, by number or by name; one that is not there ends the run.
set(inputs "KELVANE_WINMM_INPUTS=Other|Kelvane Return")
kelvane("${inputs}" "KELVANE_WINMM_ANSWER=${identity}" -- /O=midi:0 --input=midi:1 --identify)
expect("--input by number" "status EQUAL 0 AND out MATCHES \"${shown}\" AND calls MATCHES \"^in open 1\\n\"")
kelvane("${inputs}" "KELVANE_WINMM_ANSWER=${identity}" -- /O=midi:0 --input=midi:return --identify)
expect("--input by name" "status EQUAL 0 AND calls MATCHES \"^in open 1\\n\"")
kelvane("${inputs}" -- /O=midi:0 --input=midi:Roland --identify)
expect("--input naming no input"
       "status EQUAL 1 AND err MATCHES \"^ERROR: cannot open input \\\"midi:Roland\\\": no such MIDI input\\n\"")
kelvane(-- /O=out.syx --input=midi:0 90 3C 7F)
expect("--input without a midi: output" "status EQUAL 2 AND err MATCHES \"needs a midi: output\"")
kelvane(-- /O=midi:0 --input=0 90 3C 7F)
expect("--input without midi:" "status EQUAL 2 AND err MATCHES \"^ERROR: Invalid input: --input=0 \"")

# --- An output with no input of its name cannot receive, as a capture: refused before
# anything is sent; without a request it sends as ever.
kelvane("${inputs}" -- /O=midi:0 --identify)
expect("no input" "status EQUAL 2 AND err STREQUAL \"ERROR: output midi:0 cannot receive\\n\"")
expect("no input: nothing sent" "NOT EXISTS ${record}")
kelvane("${inputs}" -- /O=midi:0 90 3C 7F)
expect("no input, no request" "status EQUAL 0 AND EXISTS ${record}")

# --- A break while an answer is waited for ends the run at once (SIGINT, which Wine makes a
# Ctrl-C), once the request is out.
file(REMOVE ${log})
list(GET EMULATOR -1 wine)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEDLLOVERRIDES=winmm=n KELVANE_WINMM_LOG=${log}
          sh -c "${wine} ./${program} -q /O=midi:0 --timeout=60000 --identify & pid=$!
                 while kill -0 $pid 2>/dev/null && ! grep -q long ${log} 2>/dev/null; do
                   sleep 0.05
                 done
                 kill -INT $pid 2>/dev/null; wait $pid"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${log} calls)
expect("a break in the wait for an answer" "status EQUAL 255 AND err STREQUAL \"\"")
expect("a break: the input let go" "calls MATCHES \"in close\\n\"")
