# Builds the Debian package and checks its fields and contents.
# Called by ctest: cmake -DBUILD=dir -DWORK=dir -DDPKG_DEB=dpkg-deb -DCPACK=cpack -P this
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CPACK} --config
                        ${BUILD}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB package ${WORK}/*.deb)
if(NOT status STREQUAL "0" OR NOT package)
  message(FATAL_ERROR "cpack failed: ${status}\n${out}${err}")
endif()

execute_process(COMMAND ${DPKG_DEB} --field ${package} Package Section Maintainer Description
                OUTPUT_VARIABLE fields)
foreach(field "Package: kelvane" "Section: sound" "Maintainer: [^\n]+" "Description: [^\n]+")
  if(NOT fields MATCHES "${field}")
    message(FATAL_ERROR "package field missing: ${field}\n${fields}")
  endif()
endforeach()

# The ALSA outputs need the shared libasound.
if(ALSA)
  execute_process(COMMAND ${DPKG_DEB} --field ${package} Depends OUTPUT_VARIABLE depends)
  if(NOT depends MATCHES "(^|, )libasound2( |,|\n)")
    message(FATAL_ERROR "the package does not depend on libasound2: ${depends}")
  endif()
endif()

execute_process(COMMAND ${DPKG_DEB} --contents ${package} OUTPUT_VARIABLE contents)
foreach(path usr/bin/kelvane usr/share/man/man1/kelvane.1 usr/share/kelvane/examples/XG.CFG
             usr/share/bash-completion/completions/kelvane)
  if(NOT contents MATCHES " \\./${path}\n")
    message(FATAL_ERROR "not in the package: ${path}\n${contents}")
  endif()
endforeach()
