# Names that Windows reads its own way, as kelvane.exe takes them under Wine: arguments and
# variables that are not ASCII (a Latin-1 and a Japanese name), the reserved device names as
# items and as captures, folders named with a separator after them, and links that loop or
# lead nowhere.
# Called by ctest: cmake -DEMULATOR=wine -DKELVANE=exe -DWORK=folder -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${KELVANE} DESTINATION ${WORK})
get_filename_component(program ${KELVANE} NAME)

# Runs the program in WORK with ARGN (after "--", variables as NAME=VALUE before it); sets
# status, out and err in the caller.
function(kelvane)
  set(variables)
  set(arguments ${ARGN})
  list(FIND arguments "--" split)
  if(split GREATER -1)
    list(SUBLIST arguments 0 ${split} variables)
    math(EXPR after "${split} + 1")
    list(SUBLIST arguments ${after} -1 arguments)
  endif()
  # Wine decodes the command line and the environment by the locale's character set.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${variables} ${EMULATOR} ${WORK}/${program}
            -q ${arguments}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    INPUT_FILE ${WORK}/empty)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Fails the test (and goes on) unless `condition`, CMake's if() code, holds.
function(expect what condition)
  cmake_language(EVAL CODE "if(${condition})\n set(held TRUE)\nendif()")
  if(NOT held)
    message(SEND_ERROR "${what}: not ${condition}\nstatus ${status}\nout: ${out}\nerr: ${err}")
  endif()
endfunction()

function(expect_bytes file hex)
  if(NOT EXISTS ${WORK}/${file})
    message(SEND_ERROR "${file} was not written")
    return()
  endif()
  file(READ ${WORK}/${file} got HEX)
  if(NOT got STREQUAL hex)
    message(SEND_ERROR "${file}: ${got}, want ${hex}")
  endif()
endfunction()

# Any temporary file left beside the captures.
function(expect_no_leftovers)
  file(GLOB left RELATIVE ${WORK} ${WORK}/.*)
  if(left)
    message(SEND_ERROR "left behind: ${left}")
  endif()
endfunction()

file(WRITE ${WORK}/empty "")

# --- Not ASCII: an output, a script named in another case, and the same in a variable.
file(WRITE "${WORK}/ÑANDÚ.CFG" "90 3C 7F\r\n")
file(WRITE "${WORK}/音色.CFG" "80 3C 00\r\n")
kelvane("/O=é.syx" "ñandú" "音色")
expect("a Latin-1 and a Japanese name" "status EQUAL 0 AND err STREQUAL \"\"")
expect_bytes("é.syx" "903c7f803c00")
kelvane("KELVANE_OUTPUT=あ.syx" -- "ñandú")
expect("a Japanese capture named by KELVANE_OUTPUT" "status EQUAL 0")
expect_bytes("あ.syx" "903c7f")

# --- Device names as items, given and from a script line: none is a file, each is warned
# of as unknown, and the bytes after them are still sent.
set(devices NUL NUL.CFG nul.cfg AUX COM1 CON CON.CFG CONIN$ CONOUT$ PRN LPT1 con...)
set(script "")
foreach(device ${devices})
  string(APPEND script "${device}\r\n")
endforeach()
file(WRITE ${WORK}/DEVICES.CFG "${script}90 3C 7F\r\n")
kelvane(/O=items.syx ${devices} 80 3C 00 DEVICES)
expect("device names as items end with warnings" "status EQUAL 3")
expect_bytes(items.syx "803c00903c7f")
foreach(device ${devices})
  string(REGEX REPLACE "([$.])" "[\\1]" pattern "${device}")
  string(REGEX MATCHALL "WARNING: (Unknown command or file|File not found): ${pattern}\n" found
               "${err}")
  list(LENGTH found times)
  expect("${device} warned of as an item and as a script line" "times EQUAL 2")
endforeach()

# --- Captures named like devices: NUL is a discard, written in place; another device is
# written in place or refused before anything is sent, never failing at the end.
foreach(capture NUL.syx nul.mid NUL)
  kelvane(/O=${capture} 90 3C 7F)
  if(capture STREQUAL "NUL")
    expect("${capture}: no capture's name" "status EQUAL 2")
  else()
    expect("${capture} is a discard" "status EQUAL 0 AND err STREQUAL \"\"")
  endif()
endforeach()
foreach(capture CON.syx AUX.mid COM1.syx CONOUT$.mid)
  kelvane(/O=${capture} 90 3C 7F)
  expect("${capture}: never a failure after sending"
         "NOT err MATCHES \"Input/output|Permission\"")
  if(NOT status EQUAL 0)
    expect("${capture}: refused before anything is sent"
           "status EQUAL 1 AND err MATCHES \"^ERROR: cannot (open|write) output\" AND NOT out MATCHES \"[.]\"")
  endif()
endforeach()
expect_no_leftovers()

# --- A folder named with a separator after it is no script, as a given item and as a
# script line; by a Windows path too. (A CMake list takes no element that ends in "\\": those
# are script lines.)
file(MAKE_DIRECTORY ${WORK}/sub)
string(REPLACE "/" "\\" windows_sub "Z:${WORK}/sub\\")
file(WRITE ${WORK}/FOLDERS.CFG "sub\\\r\nsub/\r\n${windows_sub}\r\n90 3C 7F\r\n")
kelvane(/O=folders.syx sub/ FOLDERS)
expect("a folder with a separator after it is no script" "status EQUAL 3")
expect_bytes(folders.syx "903c7f")
# The separator class is written [/\\\\] (the regex [/\\]): CMake 3.31 reads a backslash before
# "]" as an escape, where 3.25 took it as itself.
string(REGEX MATCHALL "WARNING: (Unknown command or file|Not a script): [^\n]*sub[/\\\\][^\n]*\n"
       found "${err}")
list(LENGTH found times)
expect("each folder warned of" "times EQUAL 4")

# --- Links: one that loops keeps the system's reason, not "Input/output error"; one that
# leads nowhere fails as no such file; either ends the run before the item after it.
file(CREATE_LINK loop2 ${WORK}/loop1 SYMBOLIC)
file(CREATE_LINK loop1 ${WORK}/loop2 SYMBOLIC)
file(CREATE_LINK missing ${WORK}/broken SYMBOLIC)
kelvane(/O=links.syx loop1 90 3C 7F)
expect("a link that loops" "status EQUAL 5 AND err MATCHES \"^Runtime error 005 at loop1: \"")
expect("a link that loops: the system's reason"
       "NOT err MATCHES \"Input/output|No more files|Unknown error\"")
expect_bytes(links.syx "")
kelvane(/O=links.syx broken 90 3C 7F)
expect("a link that leads nowhere"
       "status EQUAL 2 AND err STREQUAL \"Runtime error 002 at broken: No such file or directory.\n\"")
