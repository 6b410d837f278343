# cmake -DTOVARRUN=<tovarrun> -DAINASM=<ainasm> -DFILES=<e2e_library_game_files> -DGAME=input|system
#       -DWORK=<dir> -P run_library_game.cmake
#
# A script library in the real runtime, headless and in log mode, its input
# from a headless input script on the virtual clock: every answer must appear
# in the log, in order.
foreach(var TOVARRUN AINASM FILES GAME WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_library_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
new_game_home(E2E${GAME} TovarLibrary)
execute_process(COMMAND "${FILES}" ${GAME} "${WORK}/game.asm" "${WORK}/input.txt" "${WORK}/expected.txt"
                RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()
execute_process(COMMAND "${AINASM}" "${WORK}/game.asm" "${game}/code.ain" RESULT_VARIABLE assembled
                ERROR_VARIABLE assembleErrors)
if(NOT assembled EQUAL 0)
  message(FATAL_ERROR "the game's source does not assemble: ${assembleErrors}")
endif()

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_INPUT_SCRIPT=${WORK}/input.txt"
                 "${TOVARRUN}" -C=1)

include("${CMAKE_CURRENT_LIST_DIR}/expect_log_lines.cmake")
tovar_expect_log_lines("${all}" "${WORK}/expected.txt")
