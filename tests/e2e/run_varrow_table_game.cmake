# cmake -DTOVARRUN=<tovarrun> -DFILES=<e2e_scene3d_game_files> -DCODE=<varrow_table_game.ain>
#       -DEXPECT=<varrow_table_game.expected> -DWORK=<dir> -P run_varrow_table_game.cmake
#
# The VarrowEngine table of varrow_table_game.asm in the real runtime,
# headless on the virtual clock, over the walk's 3D archive (its effect is
# the one the play-mode case loads): every answer the log holds is the
# expected file's line, whole and in its order. The script ends on a call
# past the table, which the machine refuses and halts on; the input script
# then closes the waiting window.
foreach(var TOVARRUN FILES CODE EXPECT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_varrow_table_game.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/new_game_folder.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/expect_log_lines.cmake)
new_game_folder(TovarVarrowTable "${CODE}")
execute_process(COMMAND "${FILES}" write-walk "${game}" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the game's files were not written: ${written}")
endif()
# Ten virtual minutes: long after the script has halted.
file(WRITE "${WORK}/input.txt" "+600000 close\n")

run_game_checked("" 600 "${game}" TOVAR_BACKEND=headless TOVAR_CLOCK=virtual "TOVAR_INPUT_SCRIPT=${WORK}/input.txt"
                 "${TOVARRUN}" -C=1)
tovar_expect_log_lines("${all}" "${EXPECT}")
# The machine's refusal names the library and the function.
string(FIND "${all}" "e2e varrow: past the table\n" asked)
string(FIND "${all}" "HLL名 = VarrowEngine\n\nHLL函数名 = PastTheTable\n" refused)
if(refused EQUAL -1 OR refused LESS asked)
  message(FATAL_ERROR "the call past the table was not refused by name:\n${all}")
endif()
foreach(refused "after the refused call" "the effect loaded before every try")
  if(all MATCHES "${refused}")
    message(FATAL_ERROR "the log holds '${refused}':\n${all}")
  endif()
endforeach()
