# Writes OUT, a header naming the GNU build id of PROGRAM, so that the share
# module knows the one program it belongs to. Run with cmake -P.
execute_process(COMMAND ${READELF} -n ${PROGRAM} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
string(REGEX MATCH "Build ID: ([0-9a-f]+)" found "${notes}")
if(failed OR NOT found)
  message(FATAL_ERROR "${PROGRAM} has no build id")
endif()
file(WRITE ${OUT} "#pragma once\n#define DESKWAND_PROGRAM_BUILD \"${CMAKE_MATCH_1}\"\n")
