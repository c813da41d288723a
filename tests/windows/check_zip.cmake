# Makes the Windows zip and checks what it holds: the program, every sample script, the
# README and the licence, in the one folder of the package; then unpacks it and runs the
# README's Windows example in that folder, as a user would after unzipping.
# Called by ctest: cmake -DCPACK=cpack -DBUILD=folder -DEXAMPLES=folder -DEMULATOR=wine
#   -DREADME=README.md -DWORK=folder -P this
execute_process(COMMAND ${CPACK} -G ZIP WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cpack: ${status}\n${out}${err}")
endif()
file(GLOB zips ${BUILD}/kelvane-*-win64.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one kelvane-*-win64.zip in ${BUILD}, found: ${zips}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cannot list ${zips}")
endif()
get_filename_component(top ${zips} NAME_WLE)
file(GLOB scripts RELATIVE ${EXAMPLES} ${EXAMPLES}/*.CFG)
set(wanted kelvane.exe README.md LICENSE)
foreach(script ${scripts})
  list(APPEND wanted examples/${script})
endforeach()
foreach(file ${wanted})
  string(FIND "${listing}" "${top}/${file}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${top}/${file} is not in the zip:\n${listing}")
  endif()
endforeach()
if(listing MATCHES "expected/")
  message(FATAL_ERROR "the expected captures of the tests are in the zip:\n${listing}")
endif()

# The README's example, as written there but for the output (a capture in place of midi:1):
# the sample setup is named where the zip puts it, and found with the scripts it names.
file(READ ${README} readme)
string(FIND "${readme}" "    kelvane /O=midi:1 examples\\SETUP\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the README's Windows example is not \"kelvane /O=midi:1 examples\\SETUP\"")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cannot unpack ${zips}")
endif()
execute_process(COMMAND ${EMULATOR} kelvane.exe /O=setup.syx examples\\SETUP
                WORKING_DIRECTORY ${WORK}/${top} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
  message(FATAL_ERROR "kelvane /O=setup.syx examples\\SETUP in the unpacked zip: ${status}\n${out}${err}")
endif()
file(READ ${WORK}/${top}/setup.syx sent HEX)
file(READ ${EXAMPLES}/expected/SETUP.syx expected HEX)
if(NOT sent STREQUAL expected)
  message(FATAL_ERROR "examples\\SETUP sent ${sent}, not ${expected}")
endif()
# Every script is shown as it was named, with the one separator the user wrote.
string(REGEX MATCHALL "Reading file [^\n]*" reading "${out}")
list(LENGTH reading count)
if(count LESS 2 OR reading MATCHES "/")
  message(FATAL_ERROR "the scripts are not shown with one separator:\n${out}")
endif()
