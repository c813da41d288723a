# Builds the Debian package and checks its fields and contents.
# Called by ctest: cmake -DBUILD=dir -DSOURCE=dir -DWORK=dir -DDPKG_DEB=dpkg-deb -DCPACK=cpack
# [-DLINTIAN=lintian] [-DSTATIC_RUNTIME=ON] [-DHARDENED=ON] -P this
find_program(dpkg_deb NAMES ${DPKG_DEB} NO_CACHE)
if(NOT dpkg_deb)
  message("SKIP: dpkg-deb is not installed (Debian: dpkg)")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CPACK} --config
                        ${BUILD}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB package ${WORK}/*.deb)
if(NOT status STREQUAL "0" OR NOT package)
  message(FATAL_ERROR "cpack failed: ${status}\n${out}${err}")
endif()

execute_process(COMMAND ${dpkg_deb} --field ${package} Package Section Maintainer Description
                OUTPUT_VARIABLE fields)
foreach(field "Package: kelvane" "Section: sound" "Maintainer: [^\n]+" "Description: [^\n]+")
  if(NOT fields MATCHES "${field}")
    message(FATAL_ERROR "package field missing: ${field}\n${fields}")
  endif()
endforeach()

# The ALSA outputs need the shared libasound (libasound2t64 from Debian 13 on); a program
# that links the C++ runtime in needs no libstdc++6.
execute_process(COMMAND ${dpkg_deb} --field ${package} Depends OUTPUT_VARIABLE depends)
if(ALSA AND NOT depends MATCHES "(^|, )libasound2(t64)?( |,|\n)")
  message(FATAL_ERROR "the package does not depend on libasound2: ${depends}")
endif()
if(STATIC_RUNTIME AND depends MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "the program links the C++ runtime in, yet the package needs it: ${depends}")
endif()

execute_process(COMMAND ${dpkg_deb} --contents ${package} OUTPUT_VARIABLE contents)
foreach(path usr/bin/kelvane usr/share/man/man1/kelvane.1.gz usr/share/kelvane/examples/XG.CFG
             usr/share/bash-completion/completions/kelvane usr/share/doc/kelvane/copyright
             usr/share/doc/kelvane/changelog.gz)
  if(NOT contents MATCHES " \\./${path}\n")
    message(FATAL_ERROR "not in the package: ${path}\n${contents}")
  endif()
endforeach()

execute_process(COMMAND ${dpkg_deb} --extract ${package} ${WORK}/root)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                        ${WORK}/root/usr/share/doc/kelvane/copyright ${SOURCE}/LICENSE
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the package's copyright file is not the LICENSE")
endif()

# The packaged manual page names the folder the package puts the sample scripts in.
execute_process(COMMAND gzip -dc ${WORK}/root/usr/share/man/man1/kelvane.1.gz OUTPUT_VARIABLE page)
string(FIND "${page}" "\ncd /usr/share/kelvane/examples && kelvane setup\n" examples_named)
if(examples_named EQUAL -1)
  message(FATAL_ERROR "the packaged manual page does not name /usr/share/kelvane/examples")
endif()

# Debian's own checks, notes included (lintian -I): no error, no warning, and no note but two
# that are no fault of the package (README, "Installing"): binary-has-unneeded-section
# .comment (the compiler's version stamp, which strip keeps) and a spelling-error-in-binary
# "acccess" that is no text of the program: the compiler stores a message as overlapping
# immediate operands, which lintian's strings pass reads as one word.
find_program(lintian NAMES ${LINTIAN} NO_CACHE)
if(NOT lintian)
  message("lintian is not installed (Debian: lintian): the package is not checked with it")
else()
  execute_process(COMMAND ${lintian} -I ${package} OUTPUT_VARIABLE report ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  string(REGEX REPLACE "I: kelvane: binary-has-unneeded-section [^\n]*\n?" "" left "${report}")
  string(REGEX REPLACE "I: kelvane: spelling-error-in-binary acccess access [^\n]*\n?" "" left
                       "${left}")
  # A build without the hardening flags (the sanitizer build) is not the one that is shipped.
  if(NOT HARDENED)
    string(REGEX REPLACE "I: kelvane: hardening-no-[a-z-]+ [^\n]*\n?" "" left "${left}")
  endif()
  if(left MATCHES "(^|\n)[EWI]: ")
    message(FATAL_ERROR "lintian -I finds more than the two known notes:\n${report}${err}")
  endif()
endif()
