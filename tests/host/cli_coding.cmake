# orvu-host encode and decode as a user runs them, in a scratch folder:
# raw frames (rawvideo layout, -v names the size) through encode and decode
# back to a raw file of the same size; the ambiguous-name refusal; a truncated
# compressed file fails naming the frame, and the frames before it are
# written.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DWORK=folder -P cli_coding.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expect_ok)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  set(err "${err}" PARENT_SCOPE)
  if(expect_ok AND NOT status EQUAL 0)
    message(FATAL_ERROR "orvu-host ${ARGN} failed (${status}):\n${err}\n${out}")
  endif()
  if(NOT expect_ok AND status EQUAL 0)
    message(FATAL_ERROR "orvu-host ${ARGN} succeeded but should fail:\n${err}")
  endif()
endfunction()

foreach(case "20:1/525;uyvy422;720;486" "82/625;yuyv422;720;576" "97/525;uyvy422;720;486")
  list(GET case 0 format)
  list(GET case 1 pixfmt)
  list(GET case 2 w)
  list(GET case 3 h)
  math(EXPR frame "${w} * ${h} * 2")
  math(EXPR bytes "${frame} * 3")
  run(TRUE picture --format ${format} --pix-fmt ${pixfmt} --frames 3 src.yuv)
  file(SIZE ${WORK}/src.yuv size)
  if(NOT size EQUAL bytes)
    message(FATAL_ERROR "${format}: raw file of ${size} bytes, expected ${bytes}")
  endif()
  run(TRUE encode -v --format ${format} --pix-fmt ${pixfmt} src.yuv coded.mjpg)
  if(NOT err MATCHES "${w}x${h}, ${frame} bytes per frame")
    message(FATAL_ERROR "-v does not name ${w}x${h} and ${frame} bytes:\n${err}")
  endif()
  if(NOT err MATCHES "encoded 3 frames: ${bytes} bytes in, [0-9]+ bytes out, ratio [0-9.]+:1, mean field size [0-9]+ bytes, [0-9.]+ s, [0-9.]+ frames/s")
    message(FATAL_ERROR "no summary line:\n${err}")
  endif()
  run(TRUE decode --format ${format} --pix-fmt ${pixfmt} coded.mjpg back.yuv)
  file(SIZE ${WORK}/back.yuv size)
  if(NOT size EQUAL bytes)
    message(FATAL_ERROR "${format}: decoded ${size} bytes, expected ${bytes}")
  endif()
  run(TRUE roundtrip --format ${format} back.yuv)
endforeach()

# "-" for standard input and output gives the same bytes as the files.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} encode --format 97/525 - -
                INPUT_FILE ${WORK}/src.yuv OUTPUT_FILE ${WORK}/piped.mjpg WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "encode - - failed (${status}):\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/coded.mjpg ${WORK}/piped.mjpg
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "encoding through standard input and output gave other bytes")
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} decode --format 97/525 - -
                INPUT_FILE ${WORK}/piped.mjpg OUTPUT_FILE ${WORK}/piped.yuv WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status ERROR_VARIABLE err)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/back.yuv ${WORK}/piped.yuv
                RESULT_VARIABLE differ)
if(NOT status EQUAL 0 OR NOT differ EQUAL 0)
  message(FATAL_ERROR "decoding through standard input and output failed or differs (${status}):\n${err}")
endif()

run(FALSE encode --format 3:1/525 src.yuv x.mjpg)
if(NOT err MATCHES "77 and 97" OR NOT err MATCHES "77/525 or 97/525")
  message(FATAL_ERROR "ambiguous name not refused with its ids:\n${err}")
endif()

# The last of three frames cut short: frame 3 fails, and the two frames before
# it are written (exit status 1).
run(TRUE picture --format 76/525 --frames 3 src.yuv)
run(TRUE encode --format 76/525 src.yuv coded.mjpg)
file(SIZE ${WORK}/coded.mjpg size)
math(EXPR cut "${size} - 3000")
file(REMOVE ${WORK}/cut.mjpg ${WORK}/out.yuv)
find_program(HEAD_PROGRAM head)
if(NOT HEAD_PROGRAM)
  message(STATUS "no head program: truncation case skipped")
  return()
endif()
execute_process(COMMAND ${HEAD_PROGRAM} -c ${cut} coded.mjpg OUTPUT_FILE cut.mjpg WORKING_DIRECTORY ${WORK})
run(FALSE decode --format 76/525 cut.mjpg out.yuv)
if(NOT err MATCHES "frame 3 is truncated")
  message(FATAL_ERROR "truncated input not reported with its frame:\n${err}")
endif()
file(SIZE ${WORK}/out.yuv size)
if(NOT size EQUAL 1399680 OR EXISTS ${WORK}/out.yuv.part)
  message(FATAL_ERROR "the two frames before the cut are not what was written (${size} bytes)")
endif()
message(STATUS "${err}")
