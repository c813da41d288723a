# The sample scripts that run through a capture: every examples/*.CFG except those that wait
# for the synthesizer's answers (a line that is XG_DUMP= or XG_REQUEST=), which a capture
# cannot give; the listening tests run those against a stand-in synthesizer.
function(kelvane_captured_examples result)
  file(GLOB scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.CFG)
  set(captured)
  foreach(script ${scripts})
    file(STRINGS ${script} requests REGEX "^[ \t]*[Xx][Gg]_([Dd][Uu][Mm][Pp]|[Rr][Ee][Qq][Uu][Ee][Ss][Tt])[ \t]*=")
    if(NOT requests)
      list(APPEND captured ${script})
    endif()
  endforeach()
  set(${result} ${captured} PARENT_SCOPE)
endfunction()
