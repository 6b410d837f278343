# cmake -DCASE=first|resume|changed -DVMRUN=<vmrun> -DMODULE=<test module> -DPROGRAM=<file.ain>
#       -DEXPECTED=<file.expected> -DWORK=<dir> [-DQPKPACK=<qpkpack>] [-DFIRST_WORK=<dir>]
#       -P scenario_run.cmake
#
# One run of the scenario program through vmrun in a game folder of its own;
# what vmrun prints must match the expected transcript byte for byte.
#   first:   a fresh folder with an archive packed by qpkpack; afterwards the
#            serialize file and the error dump must be in the save folder as
#            compressed ("GD") images.
#   resume:  a copy of the first run's folder; the program loads that run's
#            dump and goes on after its save call. With no resume entry in
#            memory this run writes no dump: the first run's stays as it was.
#   changed: the same with a program whose saved function has other code;
#            the dump is refused.
foreach(var CASE VMRUN MODULE PROGRAM EXPECTED WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "scenario_run.cmake needs -D${var}=...")
  endif()
endforeach()

set(dump_name "ダンプ文件_メモリ.asd")

# The first two bytes of a compressed store image.
function(expect_gd_image path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing: ${path}")
  endif()
  file(READ "${path}" head LIMIT 2 HEX)
  if(NOT head STREQUAL "4744")
    message(FATAL_ERROR "not a compressed store image (starts ${head}): ${path}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
if(CASE STREQUAL "first")
  if(NOT DEFINED QPKPACK)
    message(FATAL_ERROR "the first run needs -DQPKPACK=...")
  endif()
  file(MAKE_DIRECTORY "${WORK}")
  file(WRITE "${WORK}/archive/cg/title.png" "title")
  file(WRITE "${WORK}/archive/cg/bg01.png" "background")
  file(WRITE "${WORK}/archive/se/click.ogg" "click")
  file(WRITE "${WORK}/archive/text/readme.txt" "read me")
  execute_process(COMMAND "${QPKPACK}" "${WORK}/archive" "${WORK}/Data.qpk"
                  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "qpkpack failed (${status}): ${errors}")
  endif()
elseif(CASE STREQUAL "resume" OR CASE STREQUAL "changed")
  if(NOT DEFINED FIRST_WORK OR NOT EXISTS "${FIRST_WORK}/SaveData/${dump_name}")
    message(FATAL_ERROR "no dump of a first run in ${FIRST_WORK}")
  endif()
  file(COPY "${FIRST_WORK}/" DESTINATION "${WORK}")
  file(REMOVE "${WORK}/actual.txt")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/vmrun_transcript.cmake)
get_filename_component(name "${PROGRAM}" NAME)
vmrun_transcript(WORK "${WORK}" PROGRAM "${PROGRAM}" EXPECTED "${EXPECTED}" LABEL "${name} (${CASE})"
                 ARGS --load "${MODULE}")

expect_gd_image("${WORK}/SaveData/globals.sav")
expect_gd_image("${WORK}/SaveData/${dump_name}")
if(NOT CASE STREQUAL "first")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/SaveData/${dump_name}"
                          "${FIRST_WORK}/SaveData/${dump_name}"
                  RESULT_VARIABLE rewritten)
  if(rewritten)
    message(FATAL_ERROR "the ${CASE} run rewrote the first run's dump")
  endif()
endif()
