# Makes the build's archive with CPack into a scratch folder, checks that it
# holds exactly the plug-in folder (the library and every resource) and
# unpacks it there, for the host to load.
#   CPACK     the cpack program
#   CONFIG    the build's CPackConfig.cmake
#   WORK      the scratch folder, emptied first
#   ARCHIVE   the file name the archive must have
#   EXPECTED  the files the archive must hold, separated by |
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CPACK}" --config "${CONFIG}" -B "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${out}${err}")
endif()

file(GLOB archives RELATIVE "${WORK}" "${WORK}/*.zip")
if(NOT archives STREQUAL ARCHIVE)
  message(FATAL_ERROR "cpack made '${archives}', expected ${ARCHIVE}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${WORK}/${ARCHIVE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${ARCHIVE}: ${err}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "/$")
    list(APPEND files "${entry}")
  endif()
endforeach()
list(SORT files)
string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT expected)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "${ARCHIVE} holds\n  ${files}\nexpected\n  ${expected}")
endif()

file(ARCHIVE_EXTRACT INPUT "${WORK}/${ARCHIVE}" DESTINATION "${WORK}/unpacked")
