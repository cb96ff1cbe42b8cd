# Runs orvu-host as a user does and checks its exit status and what it prints.
#   MODE=info:    `orvu-host info` succeeds and reports the registration and
#                 the codec component's life, in order.
#   MODE=missing: `orvu-host --plugin PLUGIN info` with no file there fails
#                 and names the file it could not load.
#   MODE=help:    `orvu-host --help` succeeds and prints the usage on stdout.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DMODE=... [-DPLUGIN=...] -P main_job_info.cmake
if(MODE STREQUAL "missing")
  set(args --plugin ${PLUGIN} info)
elseif(MODE STREQUAL "help")
  set(args --help)
else()
  set(args info)
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
string(REPLACE "\r" "" errors "${errors}")
set(shown "exit status ${status}\nstdout:\n${output}\nstderr:\n${errors}")

if(MODE STREQUAL "missing")
  if(status EQUAL 0)
    message(FATAL_ERROR "succeeded without a plug-in:\n${shown}")
  endif()
  string(FIND "${errors}" "orvu-host: cannot load ${PLUGIN}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the message does not name the missing plug-in:\n${shown}")
  endif()
  if(NOT output STREQUAL "")
    message(FATAL_ERROR "printed a result without a plug-in:\n${shown}")
  endif()
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "failed:\n${shown}")
endif()
if(MODE STREQUAL "help")
  set(expected "^usage: [^\n]* \\[--plugin PATH\\] COMMAND \\[ARGUMENTS\\]\ncommands:\n  info  [^\n]*\n  formats  [^\n]*\n  encode  [^\n]*\n  decode  [^\n]*\n  roundtrip  [^\n]*\n  picture  [^\n]*\nF is [^\n]*\n")
  if(NOT output MATCHES "${expected}" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "no usage on standard output:\n${shown}")
  endif()
  return()
endif()
# The lines that tell the plug-in registered itself and its component, and
# that a codec component was created, released and the plug-in let go.
set(expected
  "\nplug-in definition\n"
  "\n  file name: +\"CMOrvuJPEGCodec\\.plg\"\n"
  "\n  company: +\"Orvu Technology, Inc\\.\"\n"
  "\n  plug-in id: +\\{16D5A5B7-D9C3-4A50-8397-D946EDB4DDAF\\}\n"
  "\n  plug-in name: +\"JPEG Codec Plugin\"\n"
  "\ncomponent definition\n  name: +\"JPEG Codec\"\n"
  "\n  codec class: +\\{98E874E8-EA40-42A1-90CF-7304D141B5FF\\}\n"
  "\ncodec component: created and released\nplug-in may unload; shut down\n$")
foreach(line IN LISTS expected)
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "missing \"${line}\":\n${shown}")
  endif()
endforeach()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "wrote to standard error:\n${shown}")
endif()
message(STATUS "orvu-host ${MODE}: as expected")
