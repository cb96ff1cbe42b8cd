# The README's main job: `orvu-host roundtrip --format 20:1/525` encodes and
# decodes the built-in test picture; every frame line gives both fields'
# sizes and a PSNR of each component above 35 dB.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -P main_job_roundtrip.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} roundtrip --format 20:1/525
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orvu-host roundtrip failed (${status}):\n${errors}\n${output}")
endif()
string(REPLACE "\r" "" output "${output}")
string(REGEX MATCHALL "frame [0-9]+: field 1 [0-9]+ bytes, field 2 [0-9]+ bytes, PSNR Y [0-9.]+ dB, Cb [0-9.]+ dB, Cr [0-9.]+ dB"
       lines "${output}")
list(LENGTH lines count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected 3 frame lines:\n${output}")
endif()
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "[0-9.]+ dB" values "${line}")
  foreach(v IN LISTS values)
    string(REPLACE " dB" "" v "${v}")
    if(v LESS 35)
      message(FATAL_ERROR "PSNR below 35 dB: ${line}")
    endif()
  endforeach()
endforeach()
message(STATUS "${output}")
