# Runs one command and checks its exit status and output (standard output and
# standard error together).
#   COMMAND         the command, its arguments separated by |
#   EXPECT_STATUS   the exit status
#   EXPECT_OUTPUT   a regular expression the output must match (optional)
#   EXPECT_STDOUT_FILE  a file whose contents standard output must equal (optional)
string(REPLACE "|" ";" COMMAND "${COMMAND}")
execute_process(COMMAND ${COMMAND}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}; output:\n${all}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT all MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match '${EXPECT_OUTPUT}':\n${all}")
endif()
if(DEFINED EXPECT_STDOUT_FILE)
  file(READ "${EXPECT_STDOUT_FILE}" expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "standard output differs from ${EXPECT_STDOUT_FILE}:\n${out}")
  endif()
endif()
