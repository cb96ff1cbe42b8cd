# orvu-host as a user runs it on files, one behaviour per MODE, in a scratch
# folder of its own:
#   outputs   never destroys what it is pointed at: the input as output (also
#             through another path or a link) and a directory are refused; a
#             symbolic link is written through; a named pipe and a device are
#             written directly; a replaced file keeps its mode; a file named
#             like the part file is left alone
#   descriptors  started with standard error (or all three standard
#             descriptors) closed, decode and encode write only frames into
#             the output
#   onefile   standard input's file or pipe as the output (by name, as
#             /dev/stdin or /proc/self/fd/0) and the input as standard output
#             are refused; a loop of links is refused
#   reasons   standard output that cannot be written (/dev/full) is a write
#             error and exit status 1
#   writes    a write that fails (a file-size limit, a full file system) names
#             the frame and the system's reason, exits 1 and leaves the old
#             output byte for byte and no part file, for decode and encode
#   protect   a file this user may not write is refused and left as it was;
#             a link planted as the part file (before the run, or by another
#             process as the part file is made: HOOK, a preloaded library)
#             leaves its target untouched; a 255-byte output name works;
#             root replaces another user's file keeping its owner and group;
#             an input this user may not read is named with the reason
#   signals   SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the part file; the
#             old output stays
#   status    the exit status: 2 for each kind of usage error, 1 for a file
#             that cannot be read or written or a frame that fails (a read
#             that fails at the start, between frames or inside one is told
#             with the system's reason); "--" ends the options
#   keep      a truncated or corrupt input: every frame that decoded is
#             written (file and standard output alike), the frame that failed
#             is named, the exit status is 1; a short raw frame the same
#   format    a wrong --format is refused naming the format the file holds
#             (comment segment and SOF); without --format the file's is taken;
#             messages for raw or random bytes, a decode-only format to
#             encode, a field order the format does not take, a directory
#   stream    decode - - writes frame 1 before the input has ended
#   help      COMMAND --help, -h, help COMMAND, --version, --format=VALUE,
#             missing values; the field orders and sizes explained
#   plugin    the plug-in is found beside the real program (through a link,
#             from PATH, from another folder); without one the message names
#             --plugin
#   summary   roundtrip --frames N INPUT; the summary and progress lines
#   chain     a lost or an inserted field never makes a mixed frame: a lost
#             second field costs its frame alone, a field of another format
#             is skipped alone, a lost first field costs its frame alone in a
#             regular file (the fields after the break are counted), alone or
#             before a joined file; on a pipe or where the count cannot end,
#             the break is reported with the frames after it unchecked (exit
#             status 1); files joined end to end are no break
#   cap       frames over the frame cap (coded a second time) in a one-field
#             and a two-field format: every field's chain value names the
#             field written before it (the first 0), also after a frame whose
#             second pass failed; the files decode with exit status 0
#   damage    bytes that are not a field (random bytes or zeros put in, zeros
#             over a field's start, a field's size with one bit flipped, a
#             file cut inside a field with another appended) are skipped
#             and reported with their size and offset, decoding goes on,
#             every intact frame is written as the undamaged file's decode
#             of it (exit status 1), from a file and from a pipe alike
#   midstart  an input whose first field is no coder's first, where the fields
#             cannot be counted (a pipe; a file cut inside its last field):
#             the pairing is said to be unchecked, exit status 1, no frame
#             called truncated that is not
#   putin     a field put in whose chain value names the field before it is
#             skipped when the field after it names that same field
#   foreign   with --format, a first field of another format is skipped as
#             such a field is mid-file
#   messages  decode of an empty, a 1-byte and a plain JPEG input says what
#             the input is; the limit of --frames
#   roundtrip_limit  roundtrip --frames 1000 under a 600 MB address-space
#             limit: every frame is coded and told (a frame at a time, none
#             kept; SANITIZE set: skipped, the limit cannot hold there)
#   roundtrip_large  a raw input file of a few hundred frames: the peak
#             memory is that of a 3-frame input, every frame is told
#   roundtrip_short  an input whose last frame is short: the lines of the
#             whole frames, as for those frames alone, then the short frame
#   roundtrip_read   a read that fails (at the start, where a frame starts,
#             inside one) is told with the system's reason after the lines of
#             the frames read whole
#   ffmpeg    the README's "With ffmpeg" commands, run as written (FFMPEG is
#             the program, README the file): each ffmpegX.yuv they make
#             is within 1 of orvu-host decode's orvuX.yuv
# Checks that need what a platform lacks say so and are left out; a mode that
# cannot run at all prints "SKIPPED:" with the reason.
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DWORK=folder -DMODE=... [-DFFMPEG=... -DREADME=... -DHOOK=...
#         -DSANITIZE=ON]
#         -P cli_files.cmake
cmake_policy(SET CMP0054 NEW)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(EMULATOR)
  set(windows TRUE)
else()
  set(windows FALSE)
endif()

# run(OK|FAIL args...): the program in WORK; `out` and `err` (CR removed) and
# `status` for the caller.
function(run expect)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE st OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REPLACE "\r" "" o "${o}")
  string(REPLACE "\r" "" e "${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
  set(status "${st}" PARENT_SCOPE)
  if(expect STREQUAL "OK" AND NOT st EQUAL 0)
    message(FATAL_ERROR "orvu-host ${ARGN} failed (${st}):\n${e}\n${o}")
  endif()
  if(expect STREQUAL "FAIL" AND (st EQUAL 0 OR NOT st MATCHES "^[0-9]+$"))
    message(FATAL_ERROR "orvu-host ${ARGN} should fail (${st}):\n${e}\n${o}")
  endif()
endfunction()

function(expect_match text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no \"${regex}\" in:\n${text}")
  endif()
endfunction()

function(expect_same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${a} ${WORK}/${b} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${what}: ${a} and ${b} differ")
  endif()
endfunction()

function(expect_size name bytes what)
  file(SIZE ${WORK}/${name} size)
  if(NOT size EQUAL bytes)
    message(FATAL_ERROR "${what}: ${name} has ${size} bytes, not ${bytes}")
  endif()
endfunction()

# sh(command): a bash command in WORK (Linux tools; the program may run under
# the emulator inside it as ${RUN}); `out` is what it printed. No ";" in the
# command (CMake's list separator): lines end with "\n".
set(RUN "${EMULATOR} ${PROGRAM}")
string(STRIP "${RUN}" RUN)
function(sh)
  string(JOIN "" command ${ARGN})
  execute_process(COMMAND bash -c "${command}" WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE st OUTPUT_VARIABLE o ERROR_VARIABLE e)
  string(REPLACE "\r" "" o "${o}")
  string(REPLACE "\r" "" e "${e}")
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
  set(status "${st}" PARENT_SCOPE)
endfunction()

# sh_run(command): sh() of a command line written with RUN for the program
# and "=>" for a pipe (so that it can stand in a "|"-separated case).
function(sh_run command)
  string(REPLACE "=>" "|" command "${command}")
  string(REPLACE "RUN " "${RUN} " command "${command}")
  sh("${command}")
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

# Big-endian 32-bit number at `offset` of a file.
function(read_u32 name offset var)
  file(READ ${WORK}/${name} hex OFFSET ${offset} LIMIT 4 HEX)
  math(EXPR value "0x${hex}")
  set(${var} ${value} PARENT_SCOPE)
endfunction()

# Byte offset of frame `n` (1-based) in a file of two-field frames.
function(frame_offset name n var)
  set(at 0)
  math(EXPR fields "(${n} - 1) * 2")
  foreach(i RANGE 1 ${fields})
    if(fields EQUAL 0)
      break()
    endif()
    math(EXPR sizeAt "${at} + 12")
    read_u32(${name} ${sizeAt} size)
    math(EXPR at "${at} + ${size}")
  endforeach()
  set(${var} ${at} PARENT_SCOPE)
endfunction()

# No file left whose name is a part file's (OUT.part*, or the short hidden
# name of a long OUT) in `folder` of WORK.
function(expect_no_part folder what)
  file(GLOB left RELATIVE ${WORK} ${WORK}/${folder}/*.part* ${WORK}/${folder}/.orvu-host.part*)
  if(left)
    message(FATAL_ERROR "${what}: part files left: ${left}")
  endif()
endfunction()

# The fields of a compressed file, "offset:size" each (from their APP0 sizes).
function(field_list name var)
  file(SIZE ${WORK}/${name} total)
  set(at 0)
  set(fields "")
  while(at LESS total)
    math(EXPR sizeAt "${at} + 12")
    read_u32(${name} ${sizeAt} size)
    if(size EQUAL 0)
      message(FATAL_ERROR "${name}: a field of size 0 at ${at}")
    endif()
    list(APPEND fields "${at}:${size}")
    math(EXPR at "${at} + ${size}")
  endwhile()
  set(${var} "${fields}" PARENT_SCOPE)
endfunction()

# A number with its digits in groups of three, as messages give offsets.
function(grouped n var)
  set(text "")
  while(n GREATER_EQUAL 1000)
    math(EXPR rest "${n} % 1000")
    math(EXPR n "${n} / 1000")
    string(LENGTH "${rest}" digits)
    if(digits EQUAL 1)
      set(rest "00${rest}")
    elseif(digits EQUAL 2)
      set(rest "0${rest}")
    endif()
    set(text ",${rest}${text}")
  endwhile()
  set(${var} "${n}${text}" PARENT_SCOPE)
endfunction()

# put_u32(FILE OFFSET VALUE): a big-endian 32-bit number written over the
# bytes at OFFSET of a file.
function(put_u32 name offset value)
  set(bytes "")
  foreach(shift 24 16 8 0)
    math(EXPR byte "(${value} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" byte "${byte}")
    string(APPEND bytes "\\x${byte}")
  endforeach()
  sh("printf '${bytes}' | dd of=${name} bs=1 seek=${offset} conv=notrunc 2>/dev/null")
endfunction()

# damaged_decode(COMMAND SAID UNSAID WHOLE): COMMAND (a decode into out.yuv,
# run by sh) exits 1, says SAID (a regex), not UNSAID (a regex; "" for none),
# and writes what the raw file WHOLE holds.
function(damaged_decode command said unsaid whole)
  file(REMOVE ${WORK}/out.yuv)
  sh("${command}")
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${command}: exit status ${status}, not 1:\n${err}")
  endif()
  expect_match("${err}" "${said}" "${command}")
  if(NOT unsaid STREQUAL "" AND err MATCHES "${unsaid}")
    message(FATAL_ERROR "${command}: \"${unsaid}\" said:\n${err}")
  endif()
  expect_same(out.yuv ${whole} "${command}")
endfunction()

# join_fields(OUT FILE:I or FILE:I-J ...): a file of the listed fields in that
# order (0-based field numbers).
function(join_fields dst)
  set(command "{\n")
  foreach(piece ${ARGN})
    string(REGEX MATCH "^([^:]+):([0-9]+)(-([0-9]+))?$" matched "${piece}")
    if(NOT matched)
      message(FATAL_ERROR "join_fields: no FILE:I or FILE:I-J in ${piece}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(first ${CMAKE_MATCH_2})
    set(last ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_4)
      set(last ${CMAKE_MATCH_4})
    endif()
    field_list(${name} fields)
    foreach(i RANGE ${first} ${last})
      list(GET fields ${i} field)
      string(REPLACE ":" ";" field "${field}")
      list(GET field 0 offset)
      list(GET field 1 size)
      math(EXPR from "${offset} + 1")
      string(APPEND command "tail -c +${from} ${name} | head -c ${size}\n")
    endforeach()
  endforeach()
  string(APPEND command "} > ${dst}\n")
  sh("${command}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "join_fields ${dst} ${ARGN}: ${err}")
  endif()
endfunction()

# raw_frames(OUT FILE BYTES N ...): frames N ... (1-based, BYTES each) of a raw file.
function(raw_frames dst name bytes)
  set(command "{\n")
  foreach(n ${ARGN})
    math(EXPR from "(${n} - 1) * ${bytes} + 1")
    string(APPEND command "tail -c +${from} ${name} | head -c ${bytes}\n")
  endforeach()
  string(APPEND command "} > ${dst}\n")
  sh("${command}")
endfunction()

# Raw frames of 720-pixel lines, `lines` each, one per kind listed: "flat"
# (every byte 128) or "stripesN" (diagonal stripes of 0 and 255, N pixels
# wide: pixel x of line y is 255 when (x + y) / N is odd, both of its bytes).
function(stripe_frames dst lines)
  math(EXPR frame "${lines} * 1440")
  set(command "")
  foreach(kind ${ARGN})
    if(kind STREQUAL "flat")
      string(APPEND command "head -c ${frame} /dev/zero | tr '\\000' '\\200' >> ${dst}\n")
    elseif(kind MATCHES "^stripes([0-9]+)$")
      set(n ${CMAKE_MATCH_1})
      math(EXPR half "2 * ${n}")
      math(EXPR units "720 / (2 * ${n}) + 2")
      math(EXPR last "2 * ${n} - 1")
      # Line y is the line of stripes from pixel y on: 2N lines repeat.
      string(APPEND command "head -c ${half} /dev/zero > unit.raw\nhead -c ${half} /dev/zero | tr '\\000' '\\377' >> unit.raw\n"
             "for i in $(seq ${units})\ndo cat unit.raw\ndone > base.raw\n"
             "for s in $(seq 0 ${last})\ndo tail -c +$((2 * s + 1)) base.raw | head -c 1440\ndone > period.raw\n"
             "for i in $(seq ${lines})\ndo cat period.raw\ndone | head -c ${frame} >> ${dst}\n")
    else()
      message(FATAL_ERROR "stripe_frames: no kind ${kind}")
    endif()
  endforeach()
  file(REMOVE ${WORK}/${dst})
  sh("${command}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "stripe_frames ${dst}: ${err}")
  endif()
endfunction()

# Each field of a compressed file names the size of the field before it in
# its comment segment (offset 31), the first field 0.
function(expect_chain name what)
  field_list(${name} fields)
  set(before 0)
  set(i 0)
  foreach(field ${fields})
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 offset)
    list(GET field 1 size)
    math(EXPR at "${offset} + 31")
    read_u32(${name} ${at} named)
    if(NOT named EQUAL before)
      message(FATAL_ERROR "${what}: field ${i} of ${name} names ${named} bytes, the field before it has ${before}")
    endif()
    set(before ${size})
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

# Four frames of the test picture, raw (525 lines, 720x486) and as 2:1/525.
set(raw525 699840)
macro(make_files)
  run(OK picture --format 76/525 --frames 4 src.yuv)
  run(OK encode --format 76/525 src.yuv coded.mjpg)
  run(OK decode --format 76/525 coded.mjpg back.yuv)
endmacro()

if(MODE STREQUAL "outputs")
  make_files()
  file(COPY_FILE ${WORK}/src.yuv ${WORK}/kept.yuv)
  get_filename_component(workName ${WORK} NAME)
  file(CREATE_LINK ${WORK}/src.yuv ${WORK}/hard.yuv)
  foreach(same "src.yuv" "./src.yuv" "../${workName}/src.yuv" "hard.yuv")
    run(FAIL encode --format 76/525 src.yuv ${same})
    expect_match("${err}" "is the input file" "input ${same} as output")
    expect_same(src.yuv kept.yuv "the input after `encode src.yuv ${same}`")
  endforeach()
  file(MAKE_DIRECTORY ${WORK}/out.dir)
  file(WRITE ${WORK}/out.dir/inside "x")
  run(FAIL encode --format 76/525 src.yuv out.dir)
  expect_match("${err}" "out.dir: is a directory" "a directory as output")
  if(NOT IS_DIRECTORY ${WORK}/out.dir OR NOT EXISTS ${WORK}/out.dir/inside)
    message(FATAL_ERROR "the output directory was replaced")
  endif()
  # A file named as the part file would be is the user's: it stays.
  file(WRITE ${WORK}/new.mjpg.part "mine")
  run(OK encode --format 76/525 src.yuv new.mjpg)
  expect_same(new.mjpg coded.mjpg "encode beside a file named new.mjpg.part")
  file(READ ${WORK}/new.mjpg.part mine)
  if(NOT mine STREQUAL "mine")
    message(FATAL_ERROR "new.mjpg.part was overwritten")
  endif()
  if(windows)
    message(STATUS "links, pipes, devices and modes: left out (a Windows program under Wine sees no "
                   "symbolic links, named pipes or Unix modes)")
    return()
  endif()
  file(CREATE_LINK src.yuv ${WORK}/link.yuv SYMBOLIC)
  run(FAIL encode --format 76/525 src.yuv link.yuv)
  expect_match("${err}" "is the input file" "a link to the input as output")
  expect_same(src.yuv kept.yuv "the input after `encode src.yuv link.yuv`")
  # Through a link: the target is written, the link stays a link.
  file(MAKE_DIRECTORY ${WORK}/sub)
  file(WRITE ${WORK}/sub/target.mjpg "old")
  file(CREATE_LINK sub/target.mjpg ${WORK}/link.mjpg SYMBOLIC)
  run(OK encode --format 76/525 src.yuv link.mjpg)
  if(NOT IS_SYMLINK ${WORK}/link.mjpg)
    message(FATAL_ERROR "the output link was replaced by a file")
  endif()
  expect_same(sub/target.mjpg coded.mjpg "the link's target")
  file(CREATE_LINK sub/dangling.mjpg ${WORK}/dangling.mjpg SYMBOLIC)
  run(OK encode --format 76/525 src.yuv dangling.mjpg)
  if(NOT IS_SYMLINK ${WORK}/dangling.mjpg)
    message(FATAL_ERROR "a link to no file yet was replaced by a file")
  endif()
  expect_same(sub/dangling.mjpg coded.mjpg "the target made through a link")
  # A replaced file keeps its mode.
  file(WRITE ${WORK}/moded.mjpg "old")
  file(CHMOD ${WORK}/moded.mjpg PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  run(OK encode --format 76/525 src.yuv moded.mjpg)
  sh("stat -c %a moded.mjpg")
  string(STRIP "${out}" mode)
  if(NOT mode STREQUAL "640")
    message(FATAL_ERROR "the replaced file has mode ${mode}, not 640")
  endif()
  # A named pipe: written directly, it stays a pipe, no part file.
  sh("mkfifo out.fifo && { cat out.fifo > from.fifo & ${RUN} decode --format 76/525 coded.mjpg out.fifo\ns=$?\nwait\nexit $s\n}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "decode into a named pipe failed (${status}):\n${err}")
  endif()
  sh("test -p out.fifo && ! test -e out.fifo.part")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the named pipe was replaced, or a part file left beside it")
  endif()
  expect_same(from.fifo back.yuv "what came through the pipe")
  # A device of the test's own (where it may make one): written, still a device.
  sh("mknod own.null c 1 3 2>/dev/null")
  if(status EQUAL 0)
    run(OK decode --format 76/525 coded.mjpg own.null)
    sh("test -c own.null && ! test -e own.null.part")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the device was replaced, or a part file left beside it")
    endif()
  else()
    message(STATUS "device case left out: this user may not make a device")
  endif()

elseif(MODE STREQUAL "descriptors")
  make_files()
  # A run started with standard error closed (or all three standard
  # descriptors): the output holds the frames and nothing else, the messages
  # going nowhere. Frame 4 is cut off (decode) or short (encode), so that
  # there is a message to write.
  math(EXPR cutAt "${raw525} * 3 + 1000")
  math(EXPR threeRaw "${raw525} * 3")
  frame_offset(coded.mjpg 4 frame4)
  math(EXPR cut "${frame4} + 3000")
  sh("head -c ${cut} coded.mjpg > cut.mjpg\nhead -c ${cutAt} src.yuv > short.yuv\n"
     "head -c ${frame4} coded.mjpg > three.mjpg\nhead -c ${threeRaw} back.yuv > three.yuv")
  # A file input takes the lowest free number, so the output takes the
  # closed one above it when standard output is closed too.
  foreach(case "RUN decode - out.yuv < cut.mjpg 2>&-|out.yuv|three.yuv"
               "cat cut.mjpg => RUN decode - out.yuv 2>&-|out.yuv|three.yuv"
               "RUN decode cut.mjpg out.yuv >&- 2>&-|out.yuv|three.yuv"
               "RUN encode --format 76/525 - out.mjpg < short.yuv 2>&-|out.mjpg|three.mjpg"
               "cat short.yuv => RUN encode --format 76/525 - out.mjpg 2>&-|out.mjpg|three.mjpg"
               "RUN encode --format 76/525 short.yuv out.mjpg >&- 2>&-|out.mjpg|three.mjpg")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 command)
    list(GET case 1 output)
    list(GET case 2 expected)
    if(windows AND command MATCHES " >&-")
      message(STATUS "${command}: left out (the closed descriptors are the Wine process's, not standard "
                     "handles of the Windows program; Wine started so reports exit status 0 and may stop "
                     "before the program has finished its output)")
      continue()
    endif()
    file(REMOVE ${WORK}/${output})
    sh_run("${command}")
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${command}: exit status ${status}, not 1")
    endif()
    expect_same(${output} ${expected} "${command}: the output holds the whole frames and nothing else")
  endforeach()

elseif(MODE STREQUAL "onefile")
  make_files()
  file(COPY_FILE ${WORK}/coded.mjpg ${WORK}/kept.mjpg)
  # Each "COMMAND|MESSAGE" (as sh_run takes it) is refused with exit status
  # 1 and the input is left whole.
  function(expect_refused)
    foreach(case ${ARGN})
      string(REPLACE "|" ";" case "${case}")
      list(GET case 0 command)
      list(GET case 1 said)
      sh_run("${command}")
      if(NOT status EQUAL 1)
        message(FATAL_ERROR "${command}: exit status ${status}, not 1:\n${err}")
      endif()
      expect_match("${err}" "${said}" "${command}")
      expect_same(coded.mjpg kept.mjpg "the input after ${command}")
    endforeach()
  endfunction()
  # The null device as input and output alike is no one file to refuse.
  sh("${RUN} encode --format 76/525 - - < /dev/null > /dev/null")
  expect_match("${err}" "no frame" "encode - - from and to the null device")
  if(windows)
    message(STATUS "left out: standard input's or output's file as the output, /dev/stdin, /proc/self/fd and symbolic "
                   "link loops (Wine's standard handles, made from the descriptors it was given, tell no "
                   "file index, GetFileInformationByHandle failing on them; a Windows program under Wine "
                   "has no such paths and sees no symbolic links)")
    return()
  endif()
  # Standard input's file as the output; the input as standard output
  # (appended to), refused before a byte is written.
  expect_refused("RUN decode - coded.mjpg < coded.mjpg|coded.mjpg: is the input file \\(standard input\\)"
                 "RUN decode coded.mjpg - >> coded.mjpg|-: standard output is the input file coded.mjpg")
  # The pipe standard input reads, named as the output: refused, no hang.
  expect_refused("cat coded.mjpg => timeout 60 RUN decode - /dev/stdin|/dev/stdin: is the input file \\(standard input\\)"
                 "cat coded.mjpg => timeout 60 RUN decode - /proc/self/fd/0|/proc/self/fd/0: is the input file \\(standard input\\)"
                 "RUN decode coded.mjpg /dev/stdin < coded.mjpg|/dev/stdin: is the input file coded.mjpg")
  # A loop of symbolic links is refused as cp refuses it; the links stay.
  file(CREATE_LINK loop2.yuv ${WORK}/loop1.yuv SYMBOLIC)
  file(CREATE_LINK loop1.yuv ${WORK}/loop2.yuv SYMBOLIC)
  run(FAIL decode coded.mjpg loop1.yuv)
  expect_match("${err}" "loop1.yuv: cannot write: Too many levels of symbolic links" "decode into a loop of links")
  if(NOT status EQUAL 1 OR NOT IS_SYMLINK ${WORK}/loop1.yuv OR NOT IS_SYMLINK ${WORK}/loop2.yuv)
    message(FATAL_ERROR "decode into a loop of links: exit status ${status}, or a link was replaced")
  endif()
  expect_no_part(. "decode into a loop of links")
  run(FAIL decode loop1.yuv none.yuv)
  expect_match("${err}" "loop1.yuv: Too many levels of symbolic links" "decode from a loop of links")

elseif(MODE STREQUAL "reasons")
  # Standard output that cannot be written (a full device): the write error
  # is told and the exit status is 1, as the usual tools do.
  if(NOT EXISTS /dev/full)
    message(STATUS "SKIPPED: no /dev/full on this machine")
    return()
  endif()
  foreach(command "--help" "help decode" "decode --help" "--version" "formats" "info"
                  "roundtrip --format 76/525 --frames 1")
    sh("${RUN} ${command} > /dev/full")
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${command} > /dev/full: exit status ${status}, not 1:\n${err}")
    endif()
    # Wine's answer for a full device is no ENOSPC: there the reason is any.
    if(windows)
      expect_match("${err}" "^orvu-host: write error: [^\n]+\n$" "${command} > /dev/full")
    else()
      expect_match("${err}" "^orvu-host: write error: No space left on device\n$" "${command} > /dev/full")
    endif()
  endforeach()

elseif(MODE STREQUAL "writes")
  if(windows)
    message(STATUS "SKIPPED: a file-size limit (ulimit -f) and a private tmpfs are settings of Linux processes, "
                   "which a Windows program under Wine does not meet as it would on Windows")
    return()
  endif()
  make_files()
  file(WRITE ${WORK}/old.bytes "the old output, to be kept byte for byte\n")
  # A file-size limit set in the program's own process (bash's ulimit -f
  # counts KiB): frame 2 goes past it, for decode (700,000-byte frames) and
  # encode (about 150,000-byte frames). The old output stays, no part file is
  # left and no summary counts the frames that were thrown away.
  foreach(case "decode --format 76/525 coded.mjpg|old.yuv|1000" "encode --format 76/525 src.yuv|old.mjpg|200"
               "decode coded.mjpg|new.yuv|1000")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 command)
    list(GET case 1 output)
    list(GET case 2 limit)
    if(NOT output MATCHES "^new")
      file(COPY_FILE ${WORK}/old.bytes ${WORK}/${output})
    endif()
    sh("ulimit -f ${limit}\nexec ${RUN} ${command} ${output}")
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${command} ${output} past a file-size limit: exit status ${status}, not 1:\n${err}")
    endif()
    expect_match("${err}" "${output}: frame 2 could not be written: File too large" "${command} past a file-size limit")
    if(err MATCHES "(de|en)coded [0-9]+ frames")
      message(FATAL_ERROR "${command} ${output}: a summary counts frames that were not kept:\n${err}")
    endif()
    if(output MATCHES "^new")
      expect_match("${err}" "no file was made" "${command} ${output} (a new output)")
      if(EXISTS ${WORK}/${output})
        message(FATAL_ERROR "${command} ${output}: a new output was made of the frames before the failure")
      endif()
    else()
      expect_match("${err}" "the file is left as it was" "${command} ${output}")
      expect_same(${output} old.bytes "${command} ${output} past a file-size limit")
    endif()
    expect_no_part(. "${command} ${output} past a file-size limit")
  endforeach()
  # Standard output (a file here) keeps the frames written before the
  # failure; the summary counts those alone.
  sh("ulimit -f 1000\n${RUN} decode coded.mjpg - > piped.yuv")
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "decode - past a file-size limit: exit status ${status}, not 1:\n${err}")
  endif()
  expect_match("${err}" "-: frame 2 could not be written: File too large\n" "decode - past a file-size limit")
  expect_match("${err}" "decoded 1 frames: [0-9]+ bytes in, ${raw525} bytes out" "the summary of decode - past a limit")
  # A full file system: a 1 MiB tmpfs mounted in a mount namespace of the
  # test's own (it goes away with the namespace, so each check runs in it).
  sh("unshare -rm true")
  if(NOT status EQUAL 0)
    string(STRIP "${err}" why)
    message(STATUS "full file system left out: no mount namespace of the test's own (unshare -rm: ${why})")
  else()
    file(MAKE_DIRECTORY ${WORK}/tiny)
    # decode: frame 2 does not fit; encode: frame 2 does not fit beside a filler.
    sh("unshare -rm bash -c 'mount -t tmpfs -o size=1m tmpfs tiny || exit 3\n"
       "cp old.bytes tiny/old.yuv\n${RUN} decode coded.mjpg tiny/old.yuv 2> decode.err\necho decode $?\n"
       "cmp -s old.bytes tiny/old.yuv && echo decode-kept\nLC_ALL=C ls -A tiny\n"
       "head -c 900000 /dev/zero > tiny/filler\ncp old.bytes tiny/old.mjpg\n"
       "${RUN} encode --format 76/525 src.yuv tiny/old.mjpg 2> encode.err\necho encode $?\n"
       "cmp -s old.bytes tiny/old.mjpg && echo encode-kept\nLC_ALL=C ls -A tiny\n'")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the 1 MiB tmpfs could not be mounted (${status}):\n${err}")
    endif()
    file(READ ${WORK}/decode.err decodeErr)
    file(READ ${WORK}/encode.err encodeErr)
    set(shown "${out}\ndecode:\n${decodeErr}\nencode:\n${encodeErr}")
    if(NOT out MATCHES "^decode 1\ndecode-kept\nold.yuv\nencode 1\nencode-kept\nfiller\nold.mjpg\nold.yuv\n$")
      message(FATAL_ERROR "on a full file system (exit statuses, old outputs kept, files left):\n${shown}")
    endif()
    expect_match("${decodeErr}" "tiny/old.yuv: frame 2 could not be written: No space left on device; the file is left as it was"
                 "decode on a full file system")
    expect_match("${encodeErr}" "tiny/old.mjpg: frame [0-9]+ could not be written: No space left on device"
                 "encode on a full file system")
  endif()

elseif(MODE STREQUAL "protect")
  make_files()
  # A legal 255-byte name: the part file takes a short hidden name beside it
  # (OUT.part would be too long), new and replaced alike.
  string(REPEAT "n" 251 long)
  set(long "${long}.yuv")
  foreach(round new replaced)
    run(OK decode --format 76/525 coded.mjpg ${long})
    expect_same(${long} back.yuv "decode to a 255-byte name (${round})")
    expect_no_part(. "decode to a 255-byte name (${round})")
  endforeach()
  # A file this user may not write (mode 444) is refused as sh and cp refuse
  # it, and left as it was. Root may write any file: as root the refusal is
  # tried as the user nobody (setpriv), in a folder anyone may write (the
  # folder alone would let nobody rename over the file).
  set(as "")
  set(asWho "this user")
  set(root FALSE)
  if(NOT windows)
    sh("id -u")
    string(STRIP "${out}" uid)
    if(uid STREQUAL "0")
      set(root TRUE)
      set(as "setpriv --reuid=65534 --regid=65534 --clear-groups")
      set(asWho "the user nobody")
    endif()
  endif()
  file(MAKE_DIRECTORY ${WORK}/shared)
  file(CHMOD ${WORK}/shared DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
       GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  foreach(name coded.mjpg src.yuv)
    file(COPY_FILE ${WORK}/${name} ${WORK}/shared/${name})
    file(CHMOD ${WORK}/shared/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  sh("cd shared && ${as} ${RUN} formats > /dev/null")
  if(NOT status EQUAL 0)
    string(STRIP "${err}" why)
    message(STATUS "protected output left out: ${asWho} cannot run the program here (${why})")
  else()
    foreach(case "decode coded.mjpg|old.yuv" "encode --format 76/525 src.yuv|old.mjpg")
      string(REPLACE "|" ";" case "${case}")
      list(GET case 0 command)
      list(GET case 1 output)
      file(WRITE ${WORK}/shared/${output} "old")
      file(CHMOD ${WORK}/shared/${output} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
      sh("cd shared && ${as} ${RUN} ${command} ${output}")
      if(NOT status EQUAL 1)
        message(FATAL_ERROR "${command} onto a 444 file as ${asWho}: exit status ${status}, not 1:\n${err}")
      endif()
      expect_match("${err}" "${output}: permission denied" "${command} onto a 444 file as ${asWho}")
      file(READ ${WORK}/shared/${output} old)
      if(NOT old STREQUAL "old")
        message(FATAL_ERROR "${command} onto a 444 file as ${asWho}: the file was replaced")
      endif()
      expect_no_part(shared "${command} onto a 444 file")
      if(NOT windows)
        sh("stat -c %a shared/${output}")
        string(STRIP "${out}" mode)
        if(NOT mode STREQUAL "444")
          message(FATAL_ERROR "${command} onto a 444 file: its mode is now ${mode}")
        endif()
      endif()
    endforeach()
    # An input this user may not read (mode 200): the system's reason.
    if(windows)
      message(STATUS "unreadable input left out: the Windows program under Wine runs as the Unix user, "
                     "who may be root and read any file")
    else()
      foreach(name coded.mjpg src.yuv)
        file(COPY_FILE ${WORK}/${name} ${WORK}/shared/unread-${name})
        file(CHMOD ${WORK}/shared/unread-${name} PERMISSIONS OWNER_WRITE)
      endforeach()
      foreach(command "decode unread-coded.mjpg out.yuv" "encode --format 76/525 unread-src.yuv out.mjpg"
                      "roundtrip --format 76/525 unread-src.yuv")
        string(REGEX MATCH "unread-[a-z]+\\.(mjpg|yuv)" input "${command}")
        sh("cd shared && ${as} ${RUN} ${command}")
        if(NOT status EQUAL 1)
          message(FATAL_ERROR "${command} as ${asWho}: exit status ${status}, not 1:\n${err}")
        endif()
        expect_match("${err}" "${input}: cannot open: Permission denied" "${command} as ${asWho}")
      endforeach()
    endif()
  endif()
  if(root)
    # Root itself replaces it (as cp does), and the mode stays; so do the
    # owner and group of another user's file (the user nobody's here).
    file(WRITE ${WORK}/rootold.yuv "old")
    file(CHMOD ${WORK}/rootold.yuv PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    sh("chown 65534:65534 rootold.yuv")
    run(OK decode coded.mjpg rootold.yuv)
    expect_same(rootold.yuv back.yuv "decode onto a 444 file as root")
    sh("stat -c %u:%g:%a rootold.yuv")
    string(STRIP "${out}" mode)
    if(NOT mode STREQUAL "65534:65534:444")
      message(FATAL_ERROR "decode onto nobody's 444 file as root: its owner, group and mode are now ${mode}, "
                          "not 65534:65534:444")
    endif()
  endif()
  if(windows)
    message(STATUS "planted links left out: a Windows program under Wine sees no symbolic links")
    return()
  endif()
  # A link planted as the part file before the run: left alone, like a file
  # of that name; its target is untouched and the output is a file.
  file(WRITE ${WORK}/victim "victim")
  file(CREATE_LINK victim ${WORK}/planted.yuv.part SYMBOLIC)
  run(OK decode coded.mjpg planted.yuv)
  expect_same(planted.yuv back.yuv "decode beside a planted planted.yuv.part link")
  file(READ ${WORK}/victim victim)
  if(NOT victim STREQUAL "victim" OR NOT IS_SYMLINK ${WORK}/planted.yuv.part OR IS_SYMLINK ${WORK}/planted.yuv)
    message(FATAL_ERROR "a link planted as planted.yuv.part was written through or replaced")
  endif()
  # The same link planted by another process as the part file is made (the
  # hook makes it just before the program's create): the create is exclusive
  # and follows no link.
  if(NOT HOOK)
    message(STATUS "the planted link in the window left out: no preload hook on this platform")
  else()
    file(WRITE ${WORK}/victim2 "victim")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${HOOK} ORVU_PLANT_TARGET=${WORK}/victim2
                            "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:verify_asan_link_order=0"
                            ${PROGRAM} decode coded.mjpg raced.yuv
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT IS_SYMLINK ${WORK}/raced.yuv.part)
      message(FATAL_ERROR "the hook planted no raced.yuv.part link (${status}):\n${err}")
    endif()
    file(READ ${WORK}/victim2 victim)
    if(NOT victim STREQUAL "victim")
      message(FATAL_ERROR "a link planted as the part file was made: its target was written (${status}):\n${err}")
    endif()
    if(NOT status EQUAL 0 OR IS_SYMLINK ${WORK}/raced.yuv)
      message(FATAL_ERROR "decode with a link planted as the part file was made (${status}): raced.yuv is no file:\n${err}")
    endif()
    expect_same(raced.yuv back.yuv "decode with a link planted as the part file was made")
  endif()

elseif(MODE STREQUAL "signals")
  if(windows)
    message(STATUS "SKIPPED: sending SIGINT, SIGTERM, SIGHUP or SIGQUIT to a Windows program under Wine is not a user's Ctrl-C")
    return()
  endif()
  make_files()
  foreach(signal INT TERM HUP QUIT)
    file(WRITE ${WORK}/out.mjpg "old")
    file(REMOVE ${WORK}/in.fifo)
    # The input is a pipe held open: the program is stopped with its part file
    # written to but the input not ended.
    # Job control on (set -m): a background job of a script otherwise starts
    # with SIGINT ignored, which the program then keeps ignoring.
    # No core file for SIGQUIT.
    sh("set -m\nulimit -c 0\nmkfifo in.fifo && { ${RUN} encode --format 76/525 in.fifo out.mjpg & pid=$!\nexec 3> in.fifo\n"
       "cat src.yuv >&3\ni=0\nwhile ! test -s out.mjpg.part && test $i -lt 600\ndo sleep 0.1\ni=$((i+1))\ndone\n"
       "test -s out.mjpg.part && seen=1 || seen=0\nkill -${signal} $pid\n"
       "i=0\nwhile kill -0 $pid 2>/dev/null && test $i -lt 300\ndo sleep 0.1\ni=$((i+1))\ndone\n"
       "kill -0 $pid 2>/dev/null && { kill -KILL $pid\necho \"$seen still running\"\nexit 0\n}\n"
       "wait $pid\ns=$?\nexec 3>&-\necho \"$seen $s\"\n}")
    string(STRIP "${out}" got)
    if(NOT got MATCHES "^1 ")
      message(FATAL_ERROR "SIG${signal}: the part file never appeared (${got}):\n${err}")
    endif()
    if(got STREQUAL "1 0" OR got MATCHES "still running")
      message(FATAL_ERROR "SIG${signal}: the program exited 0 or did not stop (${got})")
    endif()
    if(EXISTS ${WORK}/out.mjpg.part)
      message(FATAL_ERROR "SIG${signal} left out.mjpg.part behind")
    endif()
    file(READ ${WORK}/out.mjpg old)
    if(NOT old STREQUAL "old")
      message(FATAL_ERROR "SIG${signal}: the old output was replaced")
    endif()
  endforeach()

elseif(MODE STREQUAL "status")
  make_files()
  # "--" ends the options: files whose names start with "-".
  file(COPY_FILE ${WORK}/src.yuv ${WORK}/-src.yuv)
  run(OK encode --format 76/525 -- -src.yuv -coded.mjpg)
  expect_same(-coded.mjpg coded.mjpg "encode -- -src.yuv -coded.mjpg")
  run(OK decode -v -- -coded.mjpg --help)
  expect_same(--help back.yuv "decode -- -coded.mjpg --help")
  run(OK -- formats)
  # 2: a usage error of each kind; nothing is written.
  foreach(case "unknown option|encode --format 76/525 --bogus src.yuv x.out"
               "unknown option before the command|--bogus formats"
               "unknown command|bogus"
               "an option of another command|roundtrip --format 76/525 --size half"
               "a value for an option that takes none|encode --progress=1 --format 76/525 src.yuv x.out"
               "an unknown format|encode --format 99/525 src.yuv x.out"
               "a format with no standard|decode --format 76 coded.mjpg x.out"
               "an unknown format to decode|decode --format 99/525 coded.mjpg x.out"
               "a decode-only format to encode|encode --format TQS70/525 src.yuv x.out"
               "a decode-only format to roundtrip|roundtrip --format TQS70/525"
               "a field order the format does not take|encode --format 76/525 --field-order 1 src.yuv x.out"
               "a field order the format does not take|decode --format 76/525 --field-order 1 coded.mjpg x.out"
               "a field order no picture has|picture --format 76/525 --field-order 3 x.out"
               "a field order that is no number|encode --format 76/525 --field-order x src.yuv x.out"
               "a size|decode --size big coded.mjpg x.out"
               "a pixel format|encode --format 76/525 --pix-fmt rgb24 src.yuv x.out"
               "a frame count|picture --format 76/525 --frames 0 x.out"
               "a missing value|encode --format"
               "a missing value before the command|--plugin"
               "a missing OUTPUT|encode --format 76/525 src.yuv"
               "a missing --format|encode src.yuv x.out"
               "a missing OUTPUT of picture|picture --format 76/525"
               "an argument too many|info extra"
               "no command|")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 kind)
    list(LENGTH case parts)
    set(args "")
    if(parts GREATER 1)
      list(GET case 1 args)
      separate_arguments(args UNIX_COMMAND "${args}")
    endif()
    run(FAIL ${args})
    if(NOT status EQUAL 2)
      message(FATAL_ERROR "${kind} (orvu-host ${args}): exit status ${status}, not 2:\n${err}")
    endif()
    if(EXISTS ${WORK}/x.out)
      message(FATAL_ERROR "${kind} (orvu-host ${args}): an output was written")
    endif()
  endforeach()
  # 1: a file that cannot be read or written, a frame that fails.
  file(MAKE_DIRECTORY ${WORK}/in.dir)
  sh("head -c 100000 coded.mjpg > cut.mjpg")
  foreach(case "a missing input|decode missing.mjpg x.out"
               "a directory as input|encode --format 76/525 in.dir x.out"
               "an output in no folder|decode coded.mjpg no/such/folder/x.out"
               "the input as output|encode --format 76/525 src.yuv src.yuv"
               "a directory as output|decode coded.mjpg in.dir"
               "a truncated frame|decode cut.mjpg x.out"
               "raw frames to decode|decode --format 76/525 src.yuv x.out"
               "no plug-in|--plugin no/such.plg formats")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 kind)
    list(GET case 1 args)
    separate_arguments(args UNIX_COMMAND "${args}")
    run(FAIL ${args})
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${kind} (orvu-host ${args}): exit status ${status}, not 1:\n${err}")
    endif()
    file(REMOVE ${WORK}/x.out)
  endforeach()
  # A read that fails is told as such (not as the end of the input).
  if(NOT windows)
    run(FAIL encode --format 76/525 /proc/self/mem x.out)
    expect_match("${err}" "/proc/self/mem: frame 1 could not be read: Input/output error" "encode of an input that cannot be read")
    if(NOT status EQUAL 1 OR EXISTS ${WORK}/x.out)
      message(FATAL_ERROR "encode of an input that cannot be read: exit status ${status}, or an output written")
    endif()
    run(FAIL decode --format 76/525 /proc/self/mem x.out)
    expect_match("${err}" "/proc/self/mem: frame 1 could not be read: Input/output error" "decode of an input that cannot be read")
    if(NOT status EQUAL 1 OR EXISTS ${WORK}/x.out)
      message(FATAL_ERROR "decode of an input that cannot be read: exit status ${status}, or an output written")
    endif()
    # A read that fails after frame 2 (exactly where frame 3 would start) or
    # inside frame 2: the frames before it are written, the exit status is 1.
    find_program(PYTHON3 python3)
    if(PYTHON3)
      frame_offset(coded.mjpg 3 third)
      raw_frames(frames12.yuv back.yuv ${raw525} 1 2)
      raw_frames(frames1.yuv back.yuv ${raw525} 1)
      foreach(case "${third};3;frames12.yuv" "200000;2;frames1.yuv")
        list(GET case 0 bytes)
        list(GET case 1 frame)
        list(GET case 2 before)
        sh("${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/read_fails_at.py ${bytes} coded.mjpg ${PROGRAM} decode - x.out")
        expect_match("${err}" "-: frame ${frame} could not be read: Input/output error" "decode of an input whose read fails after ${bytes} bytes")
        if(NOT status EQUAL 1)
          message(FATAL_ERROR "decode of an input whose read fails after ${bytes} bytes: exit status ${status}")
        endif()
        expect_same(x.out ${before} "the frames before a read that fails after ${bytes} bytes")
        file(REMOVE ${WORK}/x.out)
      endforeach()
    else()
      message(STATUS "decode of a read that fails inside the input left out: no python3")
    endif()
  endif()
  # The rule is in --help.
  run(OK --help)
  expect_match("${out}" "Exit status: 0 every frame coded[^\n]*; 1 a frame failed or a file\ncould not be read or written; 2 a usage error"
               "--help tells the exit statuses")

elseif(MODE STREQUAL "keep")
  make_files()
  frame_offset(coded.mjpg 3 third)
  frame_offset(coded.mjpg 2 second)
  # Cut 1000 bytes into frame 3: frames 1 and 2 are written, to a file and to
  # standard output alike.
  math(EXPR cut "${third} + 1000")
  sh("head -c ${cut} coded.mjpg > cut.mjpg")
  run(FAIL decode --format 76/525 cut.mjpg cut.yuv)
  expect_match("${err}" "frame 3 is truncated" "the truncated frame")
  expect_match("${err}" "decoded 2 frames" "the summary of a truncated input")
  math(EXPR two "2 * ${raw525}")
  expect_size(cut.yuv ${two} "decode of a file cut in frame 3")
  sh("${RUN} decode --format 76/525 cut.mjpg - > piped.yuv")
  if(status EQUAL 0)
    message(FATAL_ERROR "decode of a truncated file to standard output exited 0")
  endif()
  expect_same(cut.yuv piped.yuv "a truncated input decoded to a file and to standard output")
  sh("head -c ${two} back.yuv > two.yuv")
  expect_same(cut.yuv two.yuv "the frames before the cut")
  # Nothing decodes: an existing output is left as it was.
  file(WRITE ${WORK}/none.yuv "old")
  sh("head -c 5000 coded.mjpg > tiny.mjpg")
  run(FAIL decode --format 76/525 tiny.mjpg none.yuv)
  expect_match("${err}" "frame 1 is truncated" "a file cut in frame 1")
  file(READ ${WORK}/none.yuv old)
  if(NOT old STREQUAL "old")
    message(FATAL_ERROR "a decode that wrote no frame replaced the output")
  endif()
  # 800 bytes of frame 2's coded data overwritten: frame 2 is reported as
  # corrupt, frames 1, 3 and 4 are written.
  math(EXPR at "${second} + 3000")
  file(COPY_FILE ${WORK}/coded.mjpg ${WORK}/bad.mjpg)
  sh("dd if=src.yuv of=bad.mjpg bs=1 skip=100000 seek=${at} count=800 conv=notrunc 2>/dev/null")
  run(FAIL decode --format 76/525 bad.mjpg bad.yuv)
  expect_match("${err}" "frame 2 failed: corrupt data" "the corrupt frame")
  expect_match("${err}" "decoded 3 frames, 1 failed" "the summary of a corrupt input")
  math(EXPR three "3 * ${raw525}")
  expect_size(bad.yuv ${three} "decode of a file with a corrupt frame 2")
  # A raw input whose last frame is short: the whole frames are encoded.
  math(EXPR short "3 * ${raw525} + 1000")
  sh("head -c ${short} src.yuv > short.yuv")
  run(FAIL encode --format 76/525 short.yuv short.mjpg)
  expect_match("${err}" "frame 4 is short: 1000 of ${raw525} bytes" "the short raw frame")
  frame_offset(coded.mjpg 4 fourth)
  expect_size(short.mjpg ${fourth} "encode of three whole frames and a short one")

elseif(MODE STREQUAL "format")
  make_files()
  run(OK picture --format 97/625 --frames 2 src625.yuv)
  run(OK encode --format 97/625 src625.yuv one625.mjpg)
  run(OK decode --format 97/625 one625.mjpg one625.yuv)
  # A wrong --format: refused, naming what the file holds; nothing written.
  foreach(case "20:1/625;2:1/525 \\(id 76\\)" "97/525;2:1/525 \\(id 76\\)" "102/625;2:1/525 \\(id 76\\)"
               "82/525;2:1/525 \\(id 76\\)" "76/625;2:1/525 \\(id 76\\)")
    list(GET case 0 wrong)
    list(GET case 1 held)
    run(FAIL decode --format ${wrong} coded.mjpg wrong.yuv)
    expect_match("${err}" "coded.mjpg holds ${held}, not " "--format ${wrong} on a 2:1/525 file")
    expect_match("${err}" "give --format 76/525, or leave --format out" "--format ${wrong}")
    if(EXISTS ${WORK}/wrong.yuv)
      message(FATAL_ERROR "--format ${wrong}: an output was written")
    endif()
  endforeach()
  run(FAIL decode --format 76/525 one625.mjpg wrong.yuv)
  expect_match("${err}" "holds 3:1/625 \\(id 97\\), not 2:1/525 \\(id 76\\)" "a one-field 625-line file as 76/525")
  # Without --format the file's own is taken.
  run(OK decode coded.mjpg taken.yuv)
  expect_same(taken.yuv back.yuv "decode without --format (2:1/525)")
  run(OK decode one625.mjpg taken625.yuv)
  expect_same(taken625.yuv one625.yuv "decode without --format (3:1/625)")
  # The SOF size is read too: a first field of other lines is refused.
  file(COPY_FILE ${WORK}/coded.mjpg ${WORK}/lines.mjpg)
  sh("printf '\\001\\000' | dd of=lines.mjpg bs=1 seek=648 count=2 conv=notrunc 2>/dev/null")
  run(FAIL decode --format 76/525 lines.mjpg lines.yuv)
  expect_match("${err}" "frame 1 has a field of 720x256, not the 720x248 of 2:1/525 \\(id 76\\)" "a field of other lines")
  # Raw frames and random bytes given to decode.
  run(FAIL decode --format 76/525 src.yuv raw.yuv)
  expect_match("${err}" "src.yuv: not a compressed frame of 2:1/525 \\(id 76\\)" "raw frames given to decode")
  sh("head -c 100000 /dev/urandom > random.bin")
  run(FAIL decode --format 20:1/525 random.bin raw.yuv)
  expect_match("${err}" "random.bin: not a compressed frame of 20:1/525 \\(id 82\\)" "random bytes given to decode")
  run(FAIL decode random.bin raw.yuv)
  expect_match("${err}" "not a compressed frame of this codec.*give --format" "random bytes, no --format")
  # A decode-only format given to encode.
  run(FAIL encode --format TQS70/525 src.yuv tqs.mjpg)
  expect_match("${err}" "TQS70/525 \\(id 32\\) is decoded only" "a decode-only format to encode")
  if(err MATCHES "codec result|Configure Codec")
    message(FATAL_ERROR "a decode-only format to encode answered with the codec's codes:\n${err}")
  endif()
  # A field order the format does not take: the ones it takes are listed.
  run(FAIL decode --format 76/525 --field-order 1 coded.mjpg fo.yuv)
  # (the list is the codec's answer: every order whose set-up it accepts)
  expect_match("${err}" "2:1/525 \\(id 76\\) takes no --field-order 1 at full size; it takes 2, 4, 8, 16, 32, 64[0-9, ]* \\("
               "a field order 525 lines do not take")
  run(FAIL decode --format 76/525 --size half --field-order 2 coded.mjpg fo.yuv)
  expect_match("${err}" "takes no --field-order 2 at half size; it takes 16, 32[0-9, ]* \\(" "field order at half size")
  run(FAIL encode --format 76/525 --field-order 1 src.yuv fo.mjpg)
  expect_match("${err}" "takes no --field-order 1 at full size; it takes " "a field order to encode")
  # A directory as input.
  file(MAKE_DIRECTORY ${WORK}/in.dir)
  run(FAIL encode --format 76/525 in.dir d.mjpg)
  expect_match("${err}" "in.dir: is a directory" "a directory as encode input")
  run(FAIL decode in.dir d.yuv)
  expect_match("${err}" "in.dir: is a directory" "a directory as decode input")
  run(FAIL decode missing.mjpg d.yuv)
  expect_match("${err}" "missing.mjpg: no such file" "a missing input")

elseif(MODE STREQUAL "stream")
  make_files()
  # The input pipe is held open after frame 1 and the header of the field
  # after it (whose chain value confirms frame 1's second field): the first
  # decoded frame must come out before the input ends (a decode that reads
  # its input whole would wait for the end). The wait is bounded.
  frame_offset(coded.mjpg 2 second)
  math(EXPR held "${second} + 676")
  math(EXPR rest "${held} + 1")
  sh("mkfifo in.fifo && { ${RUN} decode --format 76/525 - - < in.fifo > streamed.yuv & pid=$!\nexec 3> in.fifo\n"
     "head -c ${held} coded.mjpg >&3\ni=0\n"
     "while test $(wc -c < streamed.yuv) -lt ${raw525} && test $i -lt 600\ndo sleep 0.1\ni=$((i+1))\ndone\n"
     "n=$(wc -c < streamed.yuv)\ntail -c +${rest} coded.mjpg >&3\nexec 3>&-\nwait $pid\necho \"$n $?\"\n}")
  string(STRIP "${out}" got)
  if(NOT got STREQUAL "${raw525} 0")
    message(FATAL_ERROR "frame 1 did not come out while the input was open (bytes out, status: ${got}):\n${err}")
  endif()
  expect_same(streamed.yuv back.yuv "the streamed decode")

elseif(MODE STREQUAL "help")
  foreach(command encode decode roundtrip picture info formats)
    run(OK ${command} --help)
    set(help "${out}")
    expect_match("${help}" "^usage: orvu-host \\[--plugin PATH\\] ${command}" "${command} --help")
    run(OK ${command} -h)
    if(NOT out STREQUAL help)
      message(FATAL_ERROR "${command} -h differs from ${command} --help")
    endif()
    run(OK help ${command})
    if(NOT out STREQUAL help)
      message(FATAL_ERROR "help ${command} differs from ${command} --help")
    endif()
  endforeach()
  run(OK decode --help)
  foreach(line "\n +1, 2 +the two fields interleaved" "\n +4, 8 +the two fields one after the other"
               "\n +16, 32 +one field" "\n +64 +one progressive frame" "\n +128, 256 +the frame as two halves"
               "\n +512, 1024 +one field placed by frame line numbers"
               "\n +full +720x486 at 525 lines, 720x576 at 625" "\n +half +360x243 at 525 lines, 360x288 at 625"
               "\n +quarter +180x120 at 525 lines, 180x144 at 625" "left out, it is read from the\n +file")
    expect_match("${out}" "${line}" "decode --help")
  endforeach()
  run(OK --help)
  expect_match("${out}" "COMMAND --help" "--help names the commands' help")
  run(OK --version)
  expect_match("${out}" "^orvu-host [0-9]+\\.[0-9]+\\.[0-9]+\n$" "--version")
  run(OK picture --format=76/525 --frames=2 eq.yuv)
  math(EXPR two "2 * ${raw525}")
  expect_size(eq.yuv ${two} "picture --format=76/525 --frames=2")
  run(OK encode --format=76/525 --pix-fmt=uyvy422 eq.yuv eq.mjpg)
  foreach(option --format --pix-fmt --field-order)
    run(FAIL encode ${option})
    expect_match("${err}" "orvu-host encode: ${option} lacks its value" "encode ${option} with no value")
  endforeach()
  run(FAIL decode --size)
  expect_match("${err}" "orvu-host decode: --size lacks its value" "decode --size with no value")
  run(FAIL --plugin)
  expect_match("${err}" "--plugin lacks its value" "--plugin with no value")
  run(FAIL encode --progress=1 eq.yuv x.mjpg)
  expect_match("${err}" "unknown option \"--progress=1\"" "a value for an option that takes none")

elseif(MODE STREQUAL "plugin")
  get_filename_component(program_name ${PROGRAM} NAME)
  get_filename_component(program_dir ${PROGRAM} DIRECTORY)
  # From another folder, by a relative path.
  file(RELATIVE_PATH relative ${WORK} ${PROGRAM})
  execute_process(COMMAND ${EMULATOR} ${relative} formats WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "66 data formats")
    message(FATAL_ERROR "run as ${relative} from another folder (${status}):\n${err}")
  endif()
  # A copy of the program with no plug-in beside it: the message names --plugin.
  file(MAKE_DIRECTORY ${WORK}/alone)
  file(COPY_FILE ${PROGRAM} ${WORK}/alone/${program_name})
  execute_process(COMMAND ${EMULATOR} ${WORK}/alone/${program_name} formats WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "cannot load [^\n]*alone[/\\\\][^\n]*--plugin PATH")
    message(FATAL_ERROR "no plug-in beside the program: the message names no --plugin (${status}):\n${err}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${WORK}/alone/${program_name} decode x.mjpg x.yuv WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT err MATCHES "--plugin PATH")
    message(FATAL_ERROR "decode with no plug-in: the message names no --plugin (${status}):\n${err}")
  endif()
  if(windows)
    # From the search path by its bare name (Wine's WINEPATH), from another folder.
    string(REPLACE "/" "\\" windows_dir "Z:${program_dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPATH=${windows_dir}" ${EMULATOR} ${program_name} formats
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT out MATCHES "66 data formats")
      message(FATAL_ERROR "run as ${program_name} from the search path ${windows_dir} (${status}):\n${err}")
    endif()
    message(STATUS "symbolic links left out: a Windows program under Wine sees none")
    return()
  endif()
  # Through a symbolic link in another folder, and from PATH by its bare name.
  file(MAKE_DIRECTORY ${WORK}/bin)
  file(CREATE_LINK ${PROGRAM} ${WORK}/bin/${program_name} SYMBOLIC)
  foreach(how "bin/${program_name}" "${program_name}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}" ${how} formats
                    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT out MATCHES "66 data formats")
      message(FATAL_ERROR "run as ${how} (a link in ${WORK}/bin, on PATH) (${status}):\n${err}")
    endif()
  endforeach()

elseif(MODE STREQUAL "summary")
  make_files()
  run(OK roundtrip --format 76/525 --frames 2 src.yuv)
  string(REGEX MATCHALL "\nframe [0-9]+:" lines "${out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "roundtrip --frames 2 of a 4-frame INPUT gave ${count} frames:\n${out}")
  endif()
  run(OK roundtrip --format 76/525 src.yuv)
  string(REGEX MATCHALL "\nframe [0-9]+:" lines "${out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "roundtrip of a 4-frame INPUT gave ${count} frames:\n${out}")
  endif()
  file(SIZE ${WORK}/coded.mjpg coded)
  math(EXPR rawBytes "4 * ${raw525}")
  run(OK encode --progress --format 76/525 src.yuv p.mjpg)
  expect_match("${err}" "4 of 4 frames \\(100%\\), [0-9.]+ frames/s\n" "encode's progress with the input's size")
  expect_match("${err}" "encoded 4 frames: ${rawBytes} bytes in, ${coded} bytes out, ratio [0-9]+\\.[0-9]:1, mean field size [0-9]+ bytes, [0-9.]+ s, [0-9.]+ frames/s"
               "encode's summary")
  run(OK decode --progress coded.mjpg p.yuv)
  expect_match("${err}" "4 frames, [0-9.]+ of [0-9.]+ MB \\(100%\\), [0-9.]+ frames/s\n" "decode's progress with the input's size")
  expect_match("${err}" "decoded 4 frames: ${coded} bytes in, ${rawBytes} bytes out, ratio [0-9]+\\.[0-9]:1" "decode's summary")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} decode --progress - p2.yuv INPUT_FILE ${WORK}/coded.mjpg
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  expect_match("${err}" "\n?4 frames, [0-9.]+ frames/s\n" "decode's progress from standard input")
  if(err MATCHES "%")
    message(FATAL_ERROR "a percentage without the input's size:\n${err}")
  endif()
elseif(MODE STREQUAL "chain")
  # coded.mjpg: fields 0 to 7, two for each of its four frames.
  make_files()
  # A lost second field (frame 3's): frame 3 alone is left out, every other
  # frame is whole.
  join_fields(lost2.mjpg coded.mjpg:0-4 coded.mjpg:6-7)
  raw_frames(frames124.yuv back.yuv ${raw525} 1 2 4)
  run(FAIL decode lost2.mjpg lost2.yuv)
  expect_match("${err}" "lost2.mjpg: frame 3: its second field is missing" "a lost second field")
  expect_match("${err}" "decoded 3 frames, 1 failed" "the summary of a lost second field")
  expect_same(lost2.yuv frames124.yuv "decode of a file that lost frame 3's second field")
  # The same at the end of a file joined to another: the frame before the join
  # is left out, the second file decodes whole.
  join_fields(lostjoin.mjpg coded.mjpg:0-6 coded.mjpg:0-7)
  raw_frames(frames123.yuv back.yuv ${raw525} 1 2 3 1 2 3 4)
  run(FAIL decode --format 76/525 lostjoin.mjpg lostjoin.yuv)
  expect_match("${err}" "frame 4: its second field is missing" "a lost second field before a join")
  expect_same(lostjoin.yuv frames123.yuv "decode of a joined file whose first part lost its last field")
  # A one-field frame of another format (4:1s/525) between frames 2 and 3 and
  # inside frame 3: skipped alone, every frame of the file is written.
  run(OK encode --format 79/525 src.yuv one.mjpg)
  foreach(case "4;after frame 2" "5;inside frame 3")
    list(GET case 0 at)
    list(GET case 1 where)
    math(EXPR before "${at} - 1")
    join_fields(inserted.mjpg coded.mjpg:0-${before} one.mjpg:1 coded.mjpg:${at}-7)
    run(FAIL decode inserted.mjpg inserted.yuv)
    expect_match("${err}" "inserted.mjpg: ${where}: 1 field of 4:1s/525 \\(id 79\\), not of 2:1/525 \\(id 76\\): skipped"
                 "a field of another format ${where}")
    expect_same(inserted.yuv back.yuv "decode with a field of another format ${where}")
  endforeach()
  # A lost first field (frame 3's), alone and before a joined file: the fields
  # up to the end (or the next coder's first field) are odd in number, so the
  # field after the break is frame 3's second, left out alone; every frame
  # written is a whole frame of the file. A lost frame (even count): the
  # frame after it is written.
  raw_frames(frames12.yuv back.yuv ${raw525} 1 2)
  join_fields(lost1.mjpg coded.mjpg:0-3 coded.mjpg:5-7)
  join_fields(lost1join.mjpg coded.mjpg:0-3 coded.mjpg:5-7 coded.mjpg:0-7)
  join_fields(lostpair.mjpg coded.mjpg:0-3 coded.mjpg:6-7)
  raw_frames(frames1234.yuv back.yuv ${raw525} 1 2 4 1 2 3 4)
  foreach(case "lost1.mjpg;frames124.yuv;its first field is missing: the field after the break in the field chain is a second field \\(3 fields from it to the end of the file, an odd count\\); frame 3 is not written"
               "lost1join.mjpg;frames1234.yuv;its first field is missing: the field after the break in the field chain is a second field \\(3 fields from it to the next coder's first field"
               "lostpair.mjpg;frames124.yuv;the field chain breaks before it: whole frames are missing \\(2 fields")
    list(GET case 0 name)
    list(GET case 1 whole)
    list(GET case 2 said)
    run(FAIL decode ${name} lost.yuv)
    expect_match("${err}" "${name}: frame 3: ${said}" "decode ${name}")
    if(NOT status EQUAL 1 OR err MATCHES "truncated")
      message(FATAL_ERROR "decode ${name}: exit status ${status}, or a frame called truncated:\n${err}")
    endif()
    expect_same(lost.yuv ${whole} "decode of ${name}")
  endforeach()
  # A field of another format just after the break is not counted.
  join_fields(lost1one.mjpg coded.mjpg:0-3 one.mjpg:0 coded.mjpg:5-7)
  run(FAIL decode lost1one.mjpg lost.yuv)
  expect_match("${err}" "frame 3: its first field is missing: .* \\(3 fields" "a lost first field before a field of another format")
  expect_same(lost.yuv frames124.yuv "decode of a lost first field before a field of another format")
  # A file that starts with a second field: frame 1 is left out.
  join_fields(cutstart.mjpg coded.mjpg:1-7)
  raw_frames(frames234.yuv back.yuv ${raw525} 2 3 4)
  run(FAIL decode --format 76/525 cutstart.mjpg lost.yuv)
  expect_match("${err}" "frame 1: its first field is missing: the input starts with a field that is a second field" "a file that starts with a second field")
  expect_same(lost.yuv frames234.yuv "decode of a file that starts with a second field")
  # Where the fields cannot be counted (a pipe, a file cut inside a field
  # after the break), the field after the break is taken as a first field
  # and the message says that the frames after it are not checked; the frames
  # before the break are whole.
  sh("head -c -1000 lost1.mjpg > lost1cut.mjpg")
  foreach(case "cat lost1.mjpg | ${RUN} decode - lost.yuv;-;counted only in a regular file, not on a pipe"
               "${RUN} decode lost1cut.mjpg lost.yuv;lost1cut.mjpg;the file ends inside a field")
    list(GET case 0 command)
    list(GET case 1 name)
    list(GET case 2 why)
    sh("${command}")
    expect_match("${err}" "${name}: frame 3: the field chain breaks before it: a first field or whole frames are missing, and which cannot be told \\([^)]*${why}\\): from frame 3 on, fields are paired as if whole frames were lost, so each frame may be made of two frames' fields"
                 "${command}")
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${command}: exit status ${status}, not 1")
    endif()
    raw_frames(lost-12.yuv lost.yuv ${raw525} 1 2)
    expect_same(lost-12.yuv frames12.yuv "the frames before the break, ${command}")
  endforeach()
  # A lost frame of a one-field format: a break before the frame after it,
  # which is written.
  run(OK decode one.mjpg oneback.yuv)
  file(SIZE ${WORK}/oneback.yuv oneBytes)
  math(EXPR oneFrame "${oneBytes} / 4")
  join_fields(lostframe.mjpg one.mjpg:0-1 one.mjpg:3)
  run(FAIL decode lostframe.mjpg lostframe.yuv)
  expect_match("${err}" "frame 3: the field chain breaks before it: frames are missing" "a lost one-field frame")
  raw_frames(one124.yuv oneback.yuv ${oneFrame} 1 2 4)
  expect_same(lostframe.yuv one124.yuv "decode of a one-field file that lost frame 3")
  # Files joined end to end: each coder's first field follows no field, so
  # the join is no break.
  sh("cat coded.mjpg coded.mjpg > joined.mjpg\ncat back.yuv back.yuv > twice.yuv")
  run(OK decode joined.mjpg joined.yuv)
  if(err MATCHES "missing|breaks|skipped")
    message(FATAL_ERROR "files joined end to end reported as a break:\n${err}")
  endif()
  expect_same(joined.yuv twice.yuv "decode of two files joined end to end")

elseif(MODE STREQUAL "cap")
  # Stripes code above the frame cap of 512,000 bytes in the first pass, so
  # the frame is coded again with the scale that pass raised. Each case:
  # format, raw lines, frames, the number of frames written, what it shows.
  foreach(case "98/525;486;stripes3 stripes3 stripes3;3;one field, the first frame coded twice"
               "98/525;486;flat stripes2 flat;3;one field, a later frame coded twice"
               "98/525;486;flat stripes3 stripes3;2;one field, the second pass of frame 2 still too large"
               "76/525;486;flat stripes3 stripes3;3;two fields, frame 2 coded twice"
               "76/625;576;stripes3 flat stripes4;3;two fields, frames 1 and 3 coded twice")
    list(GET case 0 format)
    list(GET case 1 lines)
    list(GET case 2 kinds)
    list(GET case 3 written)
    list(GET case 4 what)
    string(REPLACE " " ";" kinds "${kinds}")
    list(LENGTH kinds count)
    stripe_frames(cap.yuv ${lines} ${kinds})
    if(written EQUAL count)
      run(OK encode --format ${format} cap.yuv cap.mjpg)
    else()
      run(FAIL encode --format ${format} cap.yuv cap.mjpg)
      expect_match("${err}" "frame 2 failed: the coded frame is larger than the codec allows" "${what}")
    endif()
    expect_match("${err}" "encoded ${written} frames" "${what}")
    expect_chain(cap.mjpg "${what}")
    run(OK decode cap.mjpg back.yuv)
    if(err MATCHES "missing|breaks|skipped")
      message(FATAL_ERROR "${what}: the decode reports a break:\n${err}")
    endif()
    expect_match("${err}" "decoded ${written} frames" "${what}")
  endforeach()
  # A file of one such frame joined after another file is no break.
  stripe_frames(one.yuv 486 stripes3)
  run(OK encode --format 98/525 one.yuv one.mjpg)
  stripe_frames(two.yuv 486 flat flat)
  run(OK encode --format 98/525 two.yuv two.mjpg)
  sh("cat two.mjpg one.mjpg > joined.mjpg")
  run(OK decode joined.mjpg back.yuv)
  expect_match("${err}" "decoded 3 frames" "one frame coded twice, joined after another file")

elseif(MODE STREQUAL "damage")
  # Eight frames of 20:1/525 (fields 0 to 15, two for each frame), as raw
  # frames of the test picture through encode and decode.
  run(OK picture --format 82/525 --frames 8 src.yuv)
  run(OK encode --format 82/525 src.yuv a.mjpg)
  run(OK decode a.mjpg back.yuv)
  field_list(a.mjpg fields)
  foreach(i 6 7 8)
    list(GET fields ${i} field)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 at${i})
    list(GET field 1 size${i})
  endforeach()
  math(EXPR inside6 "${at6} + 5000")
  math(EXPR inside8 "${at8} + 5000")
  math(EXPR in6 "${at6} + 1")
  math(EXPR in8 "${inside6} + 1")
  math(EXPR zeros6 "${size6} + 4096")
  # Each case: the damaged file, the bytes skipped and where, and the frames
  # of back.yuv that decode (frame 4 is fields 6 and 7: losing either costs
  # frame 4 alone).
  sh("{ head -c ${at6} a.mjpg\nhead -c 1000 /dev/urandom\ntail -c +${in6} a.mjpg\n} > random.mjpg\n"
     "{ head -c ${inside6} a.mjpg\nhead -c 4096 /dev/zero\ntail -c +${in8} a.mjpg\n} > zeros.mjpg\n"
     "head -c ${inside8} a.mjpg > cutjoin.mjpg\ncat a.mjpg >> cutjoin.mjpg\n")
  foreach(i 6 7)
    file(COPY_FILE ${WORK}/a.mjpg ${WORK}/over${i}.mjpg)
    sh("dd if=/dev/zero of=over${i}.mjpg bs=1 seek=${at${i}} count=4096 conv=notrunc 2>/dev/null")
    # One bit of the field's size (the low bit of its third byte: 256 bytes more or less).
    file(COPY_FILE ${WORK}/a.mjpg ${WORK}/bit${i}.mjpg)
    math(EXPR sizeAt "${at${i}} + 12")
    read_u32(a.mjpg ${sizeAt} size)
    math(EXPR flipped "${size} ^ 256")
    put_u32(bit${i}.mjpg ${sizeAt} ${flipped})
  endforeach()
  foreach(case "random.mjpg;1000;${at6};after frame 3;1 2 3 4 5 6 7 8"
               "zeros.mjpg;${zeros6};${at6};after frame 3;1 2 3 5 6 7 8"
               "over6.mjpg;${size6};${at6};after frame 3;1 2 3 5 6 7 8"
               "over7.mjpg;${size7};${at7};inside frame 4;1 2 3 5 6 7 8"
               "bit6.mjpg;${size6};${at6};after frame 3;1 2 3 5 6 7 8"
               "bit7.mjpg;${size7};${at7};inside frame 4;1 2 3 5 6 7 8"
               "cutjoin.mjpg;5000;${at8};after frame 4;1 2 3 4 1 2 3 4 5 6 7 8")
    list(GET case 0 name)
    list(GET case 1 bytes)
    list(GET case 2 at)
    list(GET case 3 where)
    list(GET case 4 whole)
    string(REPLACE " " ";" whole "${whole}")
    raw_frames(whole.yuv back.yuv ${raw525} ${whole})
    grouped(${at} offset)
    foreach(how "${RUN} decode ${name} out.yuv" "cat ${name} | ${RUN} decode - out.yuv")
      if(how MATCHES "^cat")
        set(input "-")
      else()
        set(input "${name}")
      endif()
      # (neither a frame called truncated nor the pairing left unchecked)
      damaged_decode("${how}" "${input}: ${where}: skipped ${bytes} bytes at offset ${offset} that are not a field"
                     "truncated|may be made of two frames" whole.yuv)
    endforeach()
  endforeach()

elseif(MODE STREQUAL "midstart")
  # An input whose first field is frame 1's second (coded.mjpg's fields 1 to
  # 7), where the fields cannot be counted: on a pipe, and in a file cut
  # inside its last field. The pairing from frame 1 on is said to be
  # unchecked (exit status 1); no frame is called truncated that is not.
  make_files()
  join_fields(cutstart.mjpg coded.mjpg:1-7)
  sh("head -c -1000 cutstart.mjpg > cutstart2.mjpg")
  foreach(case "cat cutstart.mjpg | ${RUN} decode - out.yuv;-;counted only in a regular file, not on a pipe;no"
               "${RUN} decode cutstart2.mjpg out.yuv;cutstart2.mjpg;the file ends inside a field;frame 4")
    list(GET case 0 command)
    list(GET case 1 name)
    list(GET case 2 why)
    list(GET case 3 truncated)
    sh("${command}")
    expect_match("${err}" "${name}: frame 1: the field chain breaks before it: a first field or whole frames are missing, and which cannot be told \\([^)]*${why}\\): from frame 1 on, fields are paired as if whole frames were lost"
                 "${command}")
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${command}: exit status ${status}, not 1:\n${err}")
    endif()
    if(truncated STREQUAL "no")
      # The input ends after a whole field: said as such, not as a cut.
      expect_match("${err}" "${name}: frame 4: the input ends after one whole field of it, which is not written"
                   "${command}")
      if(err MATCHES "truncated")
        message(FATAL_ERROR "${command}: a frame called truncated:\n${err}")
      endif()
    else()
      expect_match("${err}" "${name}: ${truncated} is truncated" "${command}")
    endif()
  endforeach()

elseif(MODE STREQUAL "putin")
  # A field of another encode of the same format, put in with its chain
  # value made to name the field before it: inside frame 3 (after its first
  # field) and after frame 3. The field after it names that same field, so
  # it is the one put in: reported, skipped, and every frame is whole.
  make_files()
  run(OK picture --format 76/525 --frames 8 more.yuv)
  run(OK encode --format 76/525 more.yuv more.mjpg)
  field_list(coded.mjpg fields)
  field_list(more.mjpg others)
  foreach(case "4;inside frame 3" "5;after frame 3")
    list(GET case 0 named)
    list(GET case 1 where)
    list(GET fields ${named} field)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 1 namedSize)
    # A field of frames 5 to 8 of the other encode whose size differs from the named one's.
    set(chosen "")
    foreach(i 9 10 11 12 13 14 15)
      list(GET others ${i} other)
      string(REPLACE ":" ";" other "${other}")
      list(GET other 1 otherSize)
      if(NOT otherSize EQUAL namedSize)
        set(chosen ${i})
        break()
      endif()
    endforeach()
    join_fields(x.mjpg more.mjpg:${chosen})
    put_u32(x.mjpg 31 ${namedSize})
    math(EXPR after "${named} + 1")
    join_fields(putin.mjpg coded.mjpg:0-${named} x.mjpg:0 coded.mjpg:${after}-7)
    math(EXPR at "0")
    foreach(i RANGE 0 ${named})
      list(GET fields ${i} field)
      string(REPLACE ":" ";" field "${field}")
      list(GET field 1 size)
      math(EXPR at "${at} + ${size}")
    endforeach()
    grouped(${at} offset)
    grouped(${otherSize} bytes)
    foreach(how "${RUN} decode putin.mjpg out.yuv" "cat putin.mjpg | ${RUN} decode - out.yuv")
      damaged_decode("${how}" ": ${where}: skipped the field of ${bytes} bytes at offset ${offset}: it names the field before it in the field chain, but the field after it names that same field, not it"
                     "missing|breaks" back.yuv)
    endforeach()
  endforeach()

elseif(MODE STREQUAL "foreign")
  # --format given, and the first field is of another format (a one-field
  # frame of 4:1s/525 before a 2:1/525 file): skipped as a field of another
  # format mid-file is, and every frame of the file is written.
  make_files()
  run(OK encode --format 79/525 src.yuv one.mjpg)
  join_fields(foreign.mjpg one.mjpg:0 coded.mjpg:0-7)
  foreach(how "${RUN} decode --format 76/525 foreign.mjpg out.yuv"
              "cat foreign.mjpg | ${RUN} decode --format 76/525 - out.yuv")
    damaged_decode("${how}" ": before frame 1: 1 field of 4:1s/525 \\(id 79\\), not of 2:1/525 \\(id 76\\): skipped"
                   "" back.yuv)
  endforeach()

elseif(MODE STREQUAL "messages")
  make_files()
  # Nothing, one byte, or no input at all: the input is named as empty or as
  # holding no frame, with no advice to give --format.
  file(WRITE ${WORK}/empty.mjpg "")
  file(WRITE ${WORK}/byte.mjpg "x")
  foreach(case "empty.mjpg;the input is empty: it holds no frame" "byte.mjpg;holds no frame: the input is only 1 byte\n")
    list(GET case 0 name)
    list(GET case 1 said)
    foreach(format "" "--format=76/525")
      run(FAIL decode ${format} ${name} none.yuv)
      expect_match("${err}" "${name}: ${said}" "decode ${format} ${name}")
      if(NOT status EQUAL 1 OR err MATCHES "give --format")
        message(FATAL_ERROR "decode ${format} ${name}: exit status ${status}, or advice to give --format:\n${err}")
      endif()
    endforeach()
  endforeach()
  sh("${RUN} decode - none.yuv < /dev/null")
  expect_match("${err}" "-: the input is empty: it holds no frame" "decode - < /dev/null")
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "decode - < /dev/null: exit status ${status}")
  endif()
  # A plain JPEG (cjpeg's): named as a JPEG that this tool does not decode.
  find_program(CJPEG cjpeg)
  if(CJPEG)
    sh("printf 'P6\\n64 32\\n255\\n' > plain.ppm\nhead -c 6144 src.yuv >> plain.ppm\n${CJPEG} plain.ppm > plain.jpg")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cjpeg failed:\n${err}")
    endif()
    foreach(format "" "--format=76/525")
      run(FAIL decode ${format} plain.jpg none.yuv)
      expect_match("${err}" "plain.jpg: a JPEG without this codec's field segments .*orvu-host decodes only the frames this codec writes"
                   "a plain JPEG given to decode ${format}")
      if(NOT status EQUAL 1 OR err MATCHES "no JPEG field header")
        message(FATAL_ERROR "decode ${format} plain.jpg: exit status ${status}, or called no JPEG:\n${err}")
      endif()
    endforeach()
  else()
    message(STATUS "plain JPEG case left out: no cjpeg (apt-get install libjpeg-turbo-progs)")
  endif()
  if(EXISTS ${WORK}/none.yuv)
    message(FATAL_ERROR "a decode with no frame wrote an output")
  endif()
  # --frames: any count a u32 holds is taken (the next error is the format's);
  # beyond it, and 0, the message gives the range (a usage error, status 2).
  foreach(frames 1000000000 4294967295)
    run(FAIL picture --format nosuch/525 --frames ${frames} p.yuv)
    if(err MATCHES "--frames")
      message(FATAL_ERROR "picture --frames ${frames} refused:\n${err}")
    endif()
  endforeach()
  foreach(frames 4294967296 0 99999999999999999999)
    run(FAIL picture --format 76/525 --frames ${frames} p.yuv)
    expect_match("${err}" "--frames takes a whole number from 1 to 4294967295, not \"${frames}\"" "picture --frames ${frames}")
    if(NOT status EQUAL 2)
      message(FATAL_ERROR "picture --frames ${frames}: exit status ${status}, not 2")
    endif()
  endforeach()

elseif(MODE STREQUAL "ffmpeg")
  if(NOT FFMPEG)
    message(STATUS "SKIPPED: ffmpeg is not installed (apt-get install ffmpeg)")
    return()
  endif()
  file(READ ${README} readme)
  string(FIND "${readme}" "\n## With ffmpeg\n" begin)
  if(begin EQUAL -1)
    message(FATAL_ERROR "the README has no section \"With ffmpeg\"")
  endif()
  string(SUBSTRING "${readme}" ${begin} -1 section)
  string(SUBSTRING "${section}" 1 -1 section)
  string(FIND "${section}" "\n## " end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(REGEX MATCHALL "\n    [^\n]+" commands "${section}")
  list(LENGTH commands count)
  if(count LESS 8)
    message(FATAL_ERROR "the section \"With ffmpeg\" has ${count} commands")
  endif()
  # Any video: three frames of a test pattern in another size, losslessly.
  sh("${FFMPEG} -nostdin -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 3 -c:v ffv1 in.mkv")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "making in.mkv failed:\n${err}")
  endif()
  foreach(command IN LISTS commands)
    string(STRIP "${command}" command)
    string(REGEX REPLACE "^ffmpeg " "${FFMPEG} -nostdin -loglevel error " run_it "${command}")
    string(REGEX REPLACE "^build/orvu-host " "${RUN} " run_it "${run_it}")
    sh("${run_it}")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the README's command failed (${status}): ${command}\n${err}")
    endif()
  endforeach()
  foreach(standard 525 625)
    file(SIZE ${WORK}/in${standard}.yuv size)
    if(standard EQUAL 525)
      set(frame ${raw525})
    else()
      set(frame 829440)
    endif()
    math(EXPR tail "${size} % ${frame}")
    if(size EQUAL 0 OR NOT tail EQUAL 0)
      message(FATAL_ERROR "in${standard}.yuv holds ${size} bytes, no whole number of ${frame}-byte frames")
    endif()
  endforeach()
  file(GLOB made RELATIVE ${WORK} ${WORK}/ffmpeg*.yuv)
  list(LENGTH made pairs)
  if(pairs LESS 4)
    message(FATAL_ERROR "the README's commands made ${pairs} pictures with ffmpeg: ${made}")
  endif()
  foreach(name IN LISTS made)
    string(REGEX REPLACE "^ffmpeg" "orvu" ours "${name}")
    file(SIZE ${WORK}/${name} a)
    file(SIZE ${WORK}/${ours} b)
    if(NOT a EQUAL b OR a EQUAL 0)
      message(FATAL_ERROR "${name} has ${a} bytes, ${ours} ${b}")
    endif()
    # The largest difference of a sample (cmp -l lists the differing bytes in octal).
    sh("cmp -l ${name} ${ours} | awk 'function o(s,  n, i) { n = 0\ni = 1\nwhile (i <= length(s)) { n = n * 8 + substr(s, i, 1)\ni++ }\nreturn n }\n"
       "{ d = o($2) - o($3)\nif (d < 0) d = -d\nif (d > m) m = d } END { print m + 0 }'")
    string(STRIP "${out}" most)
    if(NOT most MATCHES "^[0-9]+$" OR most GREATER 1)
      message(FATAL_ERROR "${name} and ${ours} differ by up to ${most}")
    endif()
    message(STATUS "${name}: within ${most} of ${ours}")
  endforeach()
elseif(MODE MATCHES "^roundtrip_")
  # 15:1s/525: one 352-pixel field, the cheapest to code of the 720x486 host
  # pictures (raw525 bytes a frame).
  set(format 15:1s/525)
  # The frame lines of roundtrip's output, and how many.
  function(frame_lines text var count)
    string(REGEX MATCHALL "frame [0-9]+: [^\n]*\n" lines "${text}")
    list(LENGTH lines n)
    string(JOIN "" joined ${lines})
    set(${var} "${joined}" PARENT_SCOPE)
    set(${count} ${n} PARENT_SCOPE)
  endfunction()
  if(MODE STREQUAL "roundtrip_limit")
    if(windows)
      message(STATUS "SKIPPED: an address-space limit (ulimit -v) is a setting of Linux processes, and Wine "
                     "needs more address space than the limit leaves")
      return()
    endif()
    if(SANITIZE)
      message(STATUS "SKIPPED: the address sanitizer reserves terabytes of address space, so an address-space "
                     "limit (ulimit -v) stops any program built with it")
      return()
    endif()
    sh("ulimit -v 600000 && echo limited")
    if(NOT status EQUAL 0 OR NOT out MATCHES "limited")
      message(STATUS "SKIPPED: this shell cannot set an address-space limit (ulimit -v): ${err}")
      return()
    endif()
    # 1000 source frames alone are 700 MB.
    sh("ulimit -v 600000 && exec ${RUN} roundtrip --format ${format} --frames 1000")
    frame_lines("${out}" lines count)
    if(NOT status EQUAL 0 OR NOT count EQUAL 1000)
      message(FATAL_ERROR "roundtrip --frames 1000 under a 600 MB address-space limit: exit status ${status}, "
                          "${count} frames told:\n${err}")
    endif()
    expect_match("${out}" "\nframe 1000: field 1 [0-9]+ bytes, PSNR Y [0-9.]+ dB, Cb [0-9.]+ dB, Cr [0-9.]+ dB\n$"
                 "the last of 1000 frames")
  elseif(MODE STREQUAL "roundtrip_large")
    # Peak memory (resident, KiB) of a command, its standard output into
    # lines.txt: getrusage in a wrapper, else GNU time.
    find_program(PYTHON3 python3)
    if(PYTHON3)
      file(WRITE ${WORK}/peak.py
           "import resource, subprocess, sys\n"
           "r = subprocess.call(sys.argv[1:], stdout=open('lines.txt', 'wb'))\n"
           "sys.stderr.write('peak %d KiB\\n' % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
           "sys.exit(r)\n")
      set(peak "${PYTHON3} peak.py")
    elseif(EXISTS /usr/bin/time)
      file(WRITE ${WORK}/peak.sh "exec \"$@\" > lines.txt\n")
      set(peak "/usr/bin/time -f 'peak %M KiB' sh peak.sh")
    else()
      message(STATUS "SKIPPED: neither python3 nor GNU time (/usr/bin/time) to measure the peak memory")
      return()
    endif()
    set(frames 200)
    run(OK picture --format ${format} --frames ${frames} big.yuv)
    math(EXPR bytes "${frames} * ${raw525}")
    expect_size(big.yuv ${bytes} "picture --frames ${frames}")
    raw_frames(three.yuv big.yuv ${raw525} 1 2 3)
    foreach(input three big)
      sh("${peak} ${RUN} roundtrip --format ${format} ${input}.yuv")
      if(NOT status EQUAL 0 OR NOT err MATCHES "peak ([0-9]+) KiB")
        message(FATAL_ERROR "roundtrip of ${input}.yuv (${status}), or no peak memory:\n${err}")
      endif()
      set(${input}Peak ${CMAKE_MATCH_1})
      file(READ ${WORK}/lines.txt text)
      string(REPLACE "\r" "" text "${text}")
      frame_lines("${text}" ${input}Lines ${input}Count)
    endforeach()
    file(REMOVE ${WORK}/big.yuv)
    if(NOT bigCount EQUAL frames OR NOT threeCount EQUAL 3)
      message(FATAL_ERROR "roundtrip told ${bigCount} of ${frames} and ${threeCount} of 3 frames")
    endif()
    string(FIND "${bigLines}" "${threeLines}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "the first 3 frames of a ${frames}-frame input are told otherwise than those of a "
                          "3-frame input:\n${threeLines}")
    endif()
    # The input's frames alone are 140 MB; 32 MB more than for 3 frames is
    # room for the allocator's and the system's own variation.
    math(EXPR grown "${bigPeak} - ${threePeak}")
    message(STATUS "peak memory: ${threePeak} KiB for 3 frames, ${bigPeak} KiB for ${frames}")
    if(grown GREATER 32768)
      message(FATAL_ERROR "roundtrip of ${frames} frames peaks ${grown} KiB above that of 3 frames "
                          "(${bigPeak} KiB, ${threePeak} KiB): memory grows with the input")
    endif()
  elseif(MODE STREQUAL "roundtrip_short")
    run(OK picture --format ${format} --frames 4 src.yuv)
    run(OK roundtrip --format ${format} --frames 3 src.yuv)
    frame_lines("${out}" whole count)
    # Three whole frames and 1000 bytes of a fourth, from a file and from a pipe.
    math(EXPR bytes "3 * ${raw525} + 1000")
    sh("head -c ${bytes} src.yuv > short.yuv")
    foreach(input "short.yuv" "-")
      sh("${RUN} roundtrip --format ${format} ${input} < short.yuv")
      frame_lines("${out}" lines count)
      if(NOT status EQUAL 1 OR NOT lines STREQUAL whole)
        message(FATAL_ERROR "roundtrip of ${input}, whose last frame is short: exit status ${status}, and\n"
                            "${lines}told, not the whole frames'\n${whole}${err}")
      endif()
      expect_match("${err}" "^orvu-host roundtrip: ${input}: frame 4 is short: 1000 of ${raw525} bytes\n$"
                   "roundtrip of ${input}, whose last frame is short")
    endforeach()
  elseif(MODE STREQUAL "roundtrip_read")
    if(windows)
      message(STATUS "SKIPPED: a read that fails (/proc/self/mem, a mapping's end) is made with Linux files, "
                     "which a Windows program under Wine reads otherwise")
      return()
    endif()
    run(OK picture --format ${format} --frames 3 src.yuv)
    run(OK roundtrip --format ${format} src.yuv)
    string(REGEX MATCHALL "frame [0-9]+: [^\n]*\n" all "${out}")
    list(GET all 0 line1)
    list(GET all 1 line2)
    # At the start: no frame line, frame 1 named with the reason.
    run(FAIL roundtrip --format ${format} /proc/self/mem)
    frame_lines("${out}" lines count)
    if(NOT status EQUAL 1 OR NOT count EQUAL 0)
      message(FATAL_ERROR "roundtrip of an input that cannot be read: exit status ${status}, frames told:\n${out}")
    endif()
    expect_match("${err}" "^orvu-host roundtrip: /proc/self/mem: frame 1 could not be read: Input/output error\n$"
                 "roundtrip of an input that cannot be read")
    # Where frame 3 starts, and inside frame 2: the frames read whole are told.
    find_program(PYTHON3 python3)
    if(NOT PYTHON3)
      message(STATUS "a read that fails inside the input left out: no python3")
      return()
    endif()
    math(EXPR third "2 * ${raw525}")
    foreach(case "${third};3;${line1}${line2}" "1000000;2;${line1}")
      list(GET case 0 bytes)
      list(GET case 1 frame)
      list(GET case 2 before)
      sh("${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/read_fails_at.py ${bytes} src.yuv ${PROGRAM} roundtrip --format ${format} -")
      frame_lines("${out}" lines count)
      if(NOT status EQUAL 1 OR NOT lines STREQUAL before)
        message(FATAL_ERROR "roundtrip of an input whose read fails after ${bytes} bytes: exit status ${status}, "
                            "and\n${lines}told, not\n${before}")
      endif()
      expect_match("${err}" "^orvu-host roundtrip: -: frame ${frame} could not be read: Input/output error\n$"
                   "roundtrip of an input whose read fails after ${bytes} bytes")
    endforeach()
  else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
message(STATUS "${MODE}: as expected")
