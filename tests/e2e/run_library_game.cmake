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

file(REMOVE_RECURSE "${WORK}")
set(game "${WORK}/game")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${game}" "${home}")
string(MD5 boot "${WORK}")
file(WRITE "${game}/TovarStart.ini" "GameName = \"E2E${GAME}\"\nBootName = \"TovarLibrary${boot}\"\n")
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

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config"
                        "XDG_DATA_HOME=${home}/.local/share" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual
                        "TOVAR_INPUT_SCRIPT=${WORK}/input.txt" "${TOVARRUN}" -C=1
                WORKING_DIRECTORY "${game}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE status
                TIMEOUT 40)
set(all "${output}${errors}")
if(NOT status EQUAL 0 OR all MATCHES "Sanitizer|runtime error:")
  message(FATAL_ERROR "exit status '${status}'\n${all}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/expect_log_lines.cmake")
tovar_expect_log_lines("${all}" "${WORK}/expected.txt")
