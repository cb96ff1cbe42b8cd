# Runs `orvu-host formats` and checks that it succeeds and lists exactly the
# expected number of formats, one line each, with the count as its last line.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DEXPECTED_LINES=66 -P main_job_formats.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} formats
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orvu-host formats failed (${status}):\n${errors}\n${output}")
endif()
string(REPLACE "\r" "" output "${output}")
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^ *[0-9]+  [^ ]+ +id +[0-9]+  standard +[0-9]+  fields [12]  stored +[0-9]+ x [0-9]+ *$")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(NOT count EQUAL EXPECTED_LINES)
  message(FATAL_ERROR "expected ${EXPECTED_LINES} format lines, got ${count}:\n${output}")
endif()
if(NOT output MATCHES "\n${EXPECTED_LINES} data formats\n")
  message(FATAL_ERROR "missing the count line:\n${output}")
endif()
message(STATUS "${count} formats")
